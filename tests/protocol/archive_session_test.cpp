/*
 * Runs sessions against a simulated line and a scripted logger, and compares result codes, stored
 * values and the bytes sent. The answers are queued before the call under test, because the
 * session finds silence wherever nothing has been scripted. The cases follow a session's life:
 * connecting, choosing an archive, reading the header block, polling readings and ending. Failures
 * are checked as closely as successes, since what a failed call leaves behind, such as an open
 * port or a half-filled value, matters to the caller.
 */
#include "protocol/archive_session.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

#include "protocol/session_script.h"
#include "support/image_fixtures.h"

namespace vs::test {
namespace {

// The simulated clock counts microseconds, so 500 * kMs is half a second.
constexpr std::uint64_t kMs = 1000;

// The last four fields are what the session must report after Connect, on failure too: ByteMissing
// fails, yet its level stays 5 because that byte arrived before the silence.
struct ConnectCase {
    std::string name;
    std::function<void(ScriptedLine&)> script;
    ResultCode expected;
    bool portOpen;
    bool checksums;
    std::uint16_t level, deviceType;
};

class ConnectTest : public ::testing::TestWithParam<ConnectCase> {};

TEST_P(ConnectTest, IdentifiesAndSettlesTheLine) {
    const ConnectCase& c = GetParam();
    ScriptedLine wire;
    c.script(wire);
    ArchiveSession session(wire.line.Factory());
    session.SetPort(1);

    EXPECT_EQ(session.Connect(), c.expected);
    EXPECT_EQ(wire.line.HasOpenLink(), c.portOpen);
    EXPECT_EQ(!session.NoChecksums(), c.checksums);
    EXPECT_EQ(session.Level(), c.level);
    EXPECT_EQ(session.DeviceType(), c.deviceType);
    EXPECT_TRUE(wire.peer.Mismatches().empty());
    // The speed is asked for only where the port stayed open. 1200 holds for failed rows as well:
    // a broken-off negotiation must not leave another speed behind.
    if (c.portOpen) {
        EXPECT_EQ(session.Link().Speed(), 1200u);
    }
}

// Queues the first two exchanges: 0x44 answered with 00 FF, then 0x41 answered with exactly the
// given bytes, so a row can cut or spoil the answer anywhere. A good one is BE FF, a count, that
// many bytes and a closing FF.
void Identification(ScriptedLine& w, const Bytes& answer) {
    w.peer.On(0x44, {0x00, 0xFF}).On(0x41, answer);
}

// The port stays open after a refused or unanswered command. It is closed where the count or an
// announced byte of the identification is missing, and where opening failed. Level 4 passes and
// level 3 does not, though both name device type 8.
INSTANTIATE_TEST_SUITE_P(
    Answers, ConnectTest,
    ::testing::Values(
        ConnectCase{"Healthy", [](ScriptedLine& w) { ScriptConnect(w.peer); }, rc::kOk, true, true,
                    5, 8},
        ConnectCase{"Level4",
                    [](ScriptedLine& w) {
                        ScriptConnectUpToMask(w.peer, {4, 8}, 0);
                    },
                    rc::kOk, true, true, 4, 8},
        ConnectCase{"Level3",
                    [](ScriptedLine& w) {
                        Identification(w, IdentificationAnswer({3, 8, 0x1F}));
                    },
                    rc::kLevelTooLow, true, false, 3, 8},
        ConnectCase{"OnlyTheLevel",
                    [](ScriptedLine& w) { Identification(w, IdentificationAnswer({5})); },
                    rc::kWrongDevice, true, false, 5, 0},
        ConnectCase{"Type7",
                    [](ScriptedLine& w) {
                        Identification(w, IdentificationAnswer({5, 7}));
                    },
                    rc::kWrongDevice, true, false, 5, 7},
        ConnectCase{"CountMissing",
                    [](ScriptedLine& w) {
                        Identification(w, {0xBE, 0xFF});
                    },
                    rc::kNoIdentification, false, false, 0, 0},
        ConnectCase{"ByteMissing",
                    [](ScriptedLine& w) {
                        Identification(w, {0xBE, 0xFF, 3, 5});
                    },
                    rc::kNoIdentification, false, false, 5, 0},
        ConnectCase{"NoTerminator",
                    [](ScriptedLine& w) {
                        // Both announced bytes are there, so level and type are stored before the
                        // closing 00, where FF is due, spoils the answer.
                        Identification(w, {0xBE, 0xFF, 2, 5, 8, 0x00});
                    },
                    rc::kMalformed, true, false, 5, 8},
        ConnectCase{"AttentionUnanswered", [](ScriptedLine& w) { w.peer.On(0x44); }, rc::kTimeout,
                    true, false, 0, 0},
        ConnectCase{"IdentifyEchoed",
                    [](ScriptedLine& w) {
                        w.peer.On(0x44, {0, 0xFF}).On(0x41, {0x41, 0xFF});
                    },
                    rc::kEchoedNotAcked, true, false, 0, 0},
        // A logger without the speed command: no checksums, 1200 baud.
        ConnectCase{"SpeedMaskWronglyAcknowledged",
                    [](ScriptedLine& w) {
                        Identification(w, IdentificationAnswer({5, 8}));
                        w.peer.On(0x4A, {0x00, 0xFF});
                    },
                    rc::kOk, true, false, 5, 8},
        ConnectCase{"SpeedMaskWronglyAcknowledgedThenChatter",
                    [](ScriptedLine& w) {
                        Identification(w, IdentificationAnswer({5, 8}));
                        // Starts with a wrong 00 like the row before, but 40 bytes spaced 20 ms
                        // apart keep the line busy for about 0.8 s, so going on without checksums
                        // is refused until the line is quiet.
                        w.peer.Gap(20 * kMs).On(0x4A, Bytes(40, 0x00));
                    },
                    rc::kNotQuiet, true, false, 5, 8},
        ConnectCase{"SpeedMaskUnanswered",
                    [](ScriptedLine& w) {
                        Identification(w, IdentificationAnswer({5, 8}));
                        // Silence is not taken for a logger without the command: unlike a wrong
                        // acknowledgement, it fails the connection.
                        w.peer.On(0x4A);
                    },
                    rc::kTimeout, true, false, 5, 8},
        ConnectCase{"FFAfterTheNegotiation",
                    [](ScriptedLine& w) {
                        Identification(w, IdentificationAnswer({5, 8}));
                        w.peer.On(0x4A, {0xB5, 0xFF, 0x00, 0xFF});
                    },
                    rc::kMalformed, true, false, 5, 8},
        ConnectCase{"NoSuchPort", [](ScriptedLine& w) { w.line.RefusePort(1); }, rc::kPortFailed,
                    false, false, 0, 0},
        ConnectCase{"No1200Baud", [](ScriptedLine& w) { w.line.RefuseSpeed(1200); },
                    rc::kPortFailed, false, false, 0, 0},
        ConnectCase{"LineNotQuiet",
                    [](ScriptedLine& w) { w.peer.Emit(Bytes(100, 0x55), 0, 10 * kMs); },
                    rc::kNotQuiet, true, false, 0, 0}),
    [](const auto& info) { return info.param.name; });

struct ArchiveNumberCase {
    std::string name;
    Bytes answerToPointer;  // to L (0x4C)
    Bytes answerToReport;   // to R (0x52)
    ResultCode expected;
    std::uint16_t number;
};

class CurrentArchiveTest : public OpenSessionTest,
                           public ::testing::WithParamInterface<ArchiveNumberCase> {};

TEST_P(CurrentArchiveTest, PassesOnWhatTheLoggerReports) {
    const ArchiveNumberCase& c = GetParam();
    wire.peer.On(0x4C, c.answerToPointer).On(0x52, c.answerToReport);
    // A value that no row reports, to show whether the call wrote to number. It survives when the
    // pointer goes unanswered or the report is not echoed. Once the echo has passed, number is
    // overwritten: with kNoByte if nothing follows, and with 5 even if the terminator is wrong.
    std::uint16_t number = 0x1234;
    EXPECT_EQ(session.CurrentArchive(number), c.expected);
    EXPECT_EQ(number, c.number);
}

INSTANTIATE_TEST_SUITE_P(
    Reports, CurrentArchiveTest,
    ::testing::Values(
        ArchiveNumberCase{"Five", {0xB3, 0xFF}, {0x52, 0xFF, 5, 0xFF}, rc::kOk, 5},
        ArchiveNumberCase{"NoTerminator", {0xB3, 0xFF}, {0x52, 0xFF, 5, 0x00}, rc::kMalformed, 5},
        // Not range-checked here: the caller gets the byte, or the time-out value.
        ArchiveNumberCase{"OutsideZeroToSeven", {0xB3, 0xFF}, {0x52, 0xFF, 12, 0xFF}, 0, 12},
        ArchiveNumberCase{"NumberMissing", {0xB3, 0xFF}, {0x52, 0xFF}, rc::kMalformed, kNoByte},
        ArchiveNumberCase{"ReportNotEchoed", {0xB3, 0xFF}, {0x53}, rc::kValueNotEchoed, 0x1234},
        ArchiveNumberCase{"PointerUnanswered", {}, {}, rc::kTimeout, 0x1234}),
    [](const auto& info) { return info.param.name; });

struct SelectCase {
    std::string name;
    Bytes answerToPointer;
    Bytes answerToNumber;
    ResultCode expected;
};

class SelectArchiveTest : public OpenSessionTest,
                          public ::testing::WithParamInterface<SelectCase> {};

TEST_P(SelectArchiveTest, NumberMustComeBack) {
    wire.peer.On(0x4C, GetParam().answerToPointer).On(5, GetParam().answerToNumber);
    EXPECT_EQ(session.SelectArchive(5), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, SelectArchiveTest,
    ::testing::Values(SelectCase{"Echoed", {0xB3, 0xFF}, {0x05, 0xFF}, rc::kOk},
                      SelectCase{"OtherNumber", {0xB3, 0xFF}, {0x06}, rc::kValueNotEchoed},
                      SelectCase{"NumberUnanswered", {0xB3, 0xFF}, {}, rc::kTimeout},
                      SelectCase{"PointerEchoed", {0x4C, 0xFF}, {}, rc::kEchoedNotAcked}),
    [](const auto& info) { return info.param.name; });

// A session that has connected to a scripted logger (1200 baud, block checksums).
class ConnectedTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so the tests can rely on a
    // connected session.
    void SetUp() override {
        ScriptConnect(wire.peer);
        session.SetPort(1);
        ASSERT_EQ(session.Connect(), rc::kOk);
    }
    // Declared before session, which takes its factory from wire.line during construction. Members
    // are destroyed in reverse order, so the line outlives the session.
    ScriptedLine wire;
    ArchiveSession session{wire.line.Factory()};
};

struct HeaderCase {
    std::string name;
    std::function<void(Bytes&)> spoil;  // applied to the archive's memory
    std::size_t headerBytesSent;
    Bytes afterHeader;
    ResultCode expected;
};

class ReadHeaderTest : public ConnectedTest, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(ReadHeaderTest, ChecksTheHeaderBlock) {
    const HeaderCase& c = GetParam();
    Bytes memory = BuildArchive(UnwrappedPlan(16384, 0x07, 100)).memory;
    c.spoil(memory);
    const Bytes header(memory.begin(), memory.begin() + c.headerBytesSent);
    wire.peer.On(0x44, {0x00, 0xFF}).On(0x45, Concat(header, c.afterHeader));

    EXPECT_EQ(session.ReadHeader(), c.expected);
    // Three bytes went out during Connect in SetUp, and 0x44 and 0x45 add two. The count holds for
    // failing rows too, so a bad header is not asked for again.
    EXPECT_EQ(wire.peer.Sent().size(), 3u + 2u);
    // Only the part that was sent is compared: after a time-out at 200 bytes, those 200 must still
    // be in the header copy.
    const Bytes received(session.Image()->HeaderCopy(),
                         session.Image()->HeaderCopy() + c.headerBytesSent);
    EXPECT_EQ(received, header);
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, ReadHeaderTest,
    ::testing::Values(HeaderCase{"Good", [](Bytes&) {}, 256, {0xFF}, rc::kOk},
                      HeaderCase{"ByteMissing", [](Bytes&) {}, 200, {}, rc::kTimeout},
                      HeaderCase{"NoTerminator", [](Bytes&) {}, 256, {0x00}, rc::kMalformed},
                      HeaderCase{"OtherDeviceType",
                                 [](Bytes& m) {
                                     // Byte 7 holds the device type, 8 in the connected logger.
                                     // The checksum is refreshed afterwards so that the type is
                                     // the only thing wrong.
                                     m[7] = 9;
                                     RefreshChecksum(m);
                                 },
                                 256,
                                 {0xFF},
                                 rc::kHeaderDeviceMismatch},
                      HeaderCase{"StoredChecksumOff",
                                 [](Bytes& m) { m[183] ^= 0x01; },
                                 256,
                                 {0xFF},
                                 rc::kHeaderChecksum}),
    [](const auto& info) { return info.param.name; });

TEST_F(ConnectedTest, HeaderDecodingFailureIsPassedOn) {
    Bytes memory = BuildArchive(UnwrappedPlan(16384, 0x07, 100)).memory;
    // Offsets 51 to 181 are overwritten, as the end of the range is exclusive. The checksum is
    // then refreshed so that the header fails in decoding and not before.
    std::fill(memory.begin() + 51, memory.begin() + 182, 0xFF);  // no layout the logger writes
    RefreshChecksum(memory);
    LoggerImage reference;
    std::copy_n(memory.begin(), 256, reference.HeaderCopy());
    const ResultCode decoded = reference.DecodeHeader();
    // Without this the comparison below could hold with kOk on both sides and show nothing.
    ASSERT_NE(decoded, rc::kOk);

    ScriptHeader(wire.peer, memory);
    EXPECT_EQ(session.ReadHeader(), decoded);
}

TEST(ArchiveSession, OperationsBeforeConnectHaveNoImage) {
    SimulatedLine line;
    ArchiveSession session(line.Factory());
    EXPECT_EQ(session.ReadHeader(), rc::kNoMemory);
    EXPECT_EQ(session.Prepare(), rc::kNoMemory);
    EXPECT_EQ(session.ReadNext(), rc::kNoMemory);
    EXPECT_EQ(session.ReadNextPlain(), rc::kNoMemory);
    EXPECT_EQ(session.UploadNext(), rc::kNoMemory);
    EXPECT_EQ(line.Counters().bytesWritten, 0u);
}

TEST(ArchiveSession, AttachImageReloadsTheIdentification) {
    SimulatedLine line;
    ArchiveSession session(line.Factory());
    auto image = std::make_unique<LoggerImage>();
    const Bytes memory = BuildArchive(UnwrappedPlan(16384, 0x07, 10)).memory;
    std::copy_n(memory.begin(), 256, image->HeaderCopy());
    // Kept before std::move gives the image away, to show below that TakeImage returns the same
    // object and not a copy.
    LoggerImage* raw = image.get();
    EXPECT_EQ(session.AttachImage(std::move(image)), rc::kOk);
    EXPECT_EQ(session.DeviceType(), 8);
    EXPECT_EQ(session.Level(), 5);
    EXPECT_EQ(session.TakeImage().get(), raw);
    EXPECT_EQ(session.Image(), nullptr);
}

struct PollCase {
    std::string name;
    Bytes waiting;
    ResultCode expected;
};

class PollReadingTest : public OpenSessionTest, public ::testing::WithParamInterface<PollCase> {};

TEST_P(PollReadingTest, JudgesWhatHasArrived) {
    wire.peer.Emit(GetParam().waiting, 0);
    wire.peer.On(0x43);
    session.Link().Delay(100);
    // The nines must vanish in both outcomes: a good reading replaces them with 1 to 5, a refused
    // one with zeros, so no old value survives a failure.
    std::array<std::uint8_t, 5> reading{9, 9, 9, 9, 9};
    EXPECT_EQ(session.PollReading(reading), GetParam().expected);
    if (GetParam().expected == rc::kOk) {
        EXPECT_EQ(reading, (std::array<std::uint8_t, 5>{1, 2, 3, 4, 5}));
        EXPECT_EQ(wire.peer.Sent(), Bytes{0x43});
    } else {
        EXPECT_EQ(reading, (std::array<std::uint8_t, 5>{}));
    }
}

// The last six bytes count: ReadingAfterLeftovers has 11 waiting, the five sevens are dropped and
// 1 2 3 4 5 FF remains. Twelve are too many and give kNotQuiet, although the missing FF alone
// would make them malformed. A zero inside the reading is refused despite a correct FF.
INSTANTIATE_TEST_SUITE_P(
    Answers, PollReadingTest,
    ::testing::Values(PollCase{"Reading", {1, 2, 3, 4, 5, 0xFF}, rc::kOk},
                      PollCase{
                          "ReadingAfterLeftovers", {7, 7, 7, 7, 7, 1, 2, 3, 4, 5, 0xFF}, rc::kOk},
                      PollCase{"ZeroInTheReading", {1, 2, 0, 4, 5, 0xFF}, rc::kMalformed},
                      PollCase{"NoTerminator", {1, 2, 3, 4, 5, 6}, rc::kMalformed},
                      PollCase{"TooShort", {4, 5, 0xFF}, rc::kMalformed},
                      PollCase{"TwelveBytes", Bytes(12, 1), rc::kNotQuiet},
                      PollCase{"MoreThanTwentyWaiting", Bytes(21, 1), rc::kNotQuiet}),
    [](const auto& info) { return info.param.name; });

TEST_F(OpenSessionTest, EndWaitsForQuietThenSaysGoodbye) {
    wire.peer.On(0x48, {0xFF});
    EXPECT_EQ(session.End(), rc::kOk);
    EXPECT_EQ(wire.peer.Sent(), Bytes{0x48});
    EXPECT_FALSE(wire.line.HasOpenLink());
    // The H (0x48) goes out only after half a second of silence.
    EXPECT_GE(wire.peer.SentDetailed()[0].atUs, 500 * kMs);
}

TEST_F(OpenSessionTest, EndOnAChatteringLineClosesWithoutGoodbye) {
    // 300 bytes 10 ms apart keep the line busy for about 3 s, so half a second of silence does not
    // come while they last.
    wire.peer.Emit(Bytes(300, 0x55), 0, 10 * kMs);
    EXPECT_EQ(session.End(), rc::kNotQuiet);
    EXPECT_TRUE(wire.peer.Sent().empty());
    EXPECT_FALSE(wire.line.HasOpenLink());
}

TEST_F(OpenSessionTest, EndWithoutAnswerStillCloses) {
    EXPECT_EQ(session.End(), rc::kTimeout);
    EXPECT_FALSE(wire.line.HasOpenLink());
}

}  // namespace
}  // namespace vs::test
