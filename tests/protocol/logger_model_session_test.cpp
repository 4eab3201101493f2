// The protocol against the emulated logger on a simulated line: whole retrievals, and the
// logger's faults as the protocol must see them.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

#include "emulator/logger_model.h"
#include "link/simulated_link.h"
#include "protocol/archive_session.h"
#include "protocol/logger_probe.h"

namespace vs::test {
namespace {

// What one run of Retrieve leaves behind. On success result is kOk, failedStep is empty and image
// is set. On failure image stays null, so the tests check result before they dereference it. speed
// and checksums keep 0 and false unless Prepare succeeded.
struct Retrieval {
    ResultCode result = rc::kOk;
    std::string failedStep;
    std::unique_ptr<LoggerImage> image;
    std::uint32_t speed = 0;  // during the transfer
    bool checksums = false;
};

// One archive, in the order the retrieval workflow uses.
Retrieval Retrieve(SimulatedLine& line, std::uint16_t archive, std::uint16_t* current = nullptr) {
    Retrieval out;
    ArchiveSession session(line.Factory());
    session.SetPort(1);
    // Keeps the first failing code together with the name of its step, so a test can tell where a
    // retrieval stopped. The return value tells the caller whether to go on.
    const auto step = [&](const char* name, ResultCode r) {
        if (r != rc::kOk && out.result == rc::kOk) {
            out.result = r;
            out.failedStep = name;
        }
        return r == rc::kOk;
    };
    if (!step("Connect", session.Connect()))
        return out;
    if (current != nullptr) {
        if (!step("CurrentArchive", session.CurrentArchive(*current)))
            return out;
        archive = *current;
    }
    if (!step("SelectArchive", session.SelectArchive(archive)))
        return out;
    if (!step("ReadHeader", session.ReadHeader()))
        return out;
    if (!step("Prepare", session.Prepare()))
        return out;
    // Taken between Prepare and the first block because Complete closes the link, after which the
    // speed of the transfer could no longer be read from it.
    out.speed = session.Link().Speed();
    out.checksums = !session.NoChecksums();
    while (session.Remaining() > 0) {
        if (!step("ReadNext", session.ReadNext())) {
            // A transfer that breaks off is ended here, before the image is taken, so the caller
            // gets the code from ReadNext and a null image.
            session.End();
            return out;
        }
    }
    if (!step("Complete", session.Complete()))
        return out;
    out.image = session.TakeImage();
    return out;
}

// Copies just the used part of the image, which is the part that corresponds to the logger's
// archive file.
std::vector<std::uint8_t> FileOf(const LoggerImage& image) {
    return {image.Data(), image.Data() + image.UsedLength()};
}

TEST(LoggerModelSession, EveryArchiveComesOverByteForByteAt57600WithChecksums) {
    const EmulatorConfig config;
    LoggerModel logger(config);
    SimulatedLine line(&logger);

    std::uint16_t number = 0;
    // The 0 is a placeholder: because &number is passed, the logger's own current archive is
    // fetched and its number comes back in number.
    Retrieval first = Retrieve(line, 0, &number);
    ASSERT_EQ(first.result, rc::kOk) << first.failedStep;
    EXPECT_EQ(number, config.currentArchive);
    for (int i = 0; i < kArchiveCount; ++i) {
        // The retrieval that asked for the number already fetched that archive, so the first pass
        // takes it over instead of reading it again. first is not used after this.
        Retrieval r = i == 0 ? std::move(first) : Retrieve(line, number);
        ASSERT_EQ(r.result, rc::kOk) << "archive " << number << ": " << r.failedStep;
        EXPECT_EQ(r.speed, 57600u);
        EXPECT_TRUE(r.checksums);
        EXPECT_EQ(FileOf(*r.image), logger.Archive(number).File()) << "archive " << number;
        EXPECT_EQ(r.image->EndMarker(), logger.Archive(number).endMarker);
        // Walks backwards through the archive numbers and wraps from 0 to 7. Starting at 5 the
        // order is 5, 4, 3, 2, 1, 0, 7, 6.
        number = number == 0 ? 7 : number - 1;
    }
    EXPECT_FALSE(line.HasOpenLink());
}

// The parameter chooses the emulated variant: true for plain, false for acknowledged.
// lastWakeVariant outlives a single test, so it is saved and put back; otherwise the order in
// which tests run could change which wake-up a later probe tries first.
class ProbeOnModel : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { saved_ = lastWakeVariant.load(); }
    void TearDown() override { lastWakeVariant = saved_; }

private:
    std::uint16_t saved_ = 0;
};

TEST_P(ProbeOnModel, IdentifiesEitherVariantFromEitherStart) {
    EmulatorConfig config;
    config.plain = GetParam();
    // 0 makes the probe begin with the plain wake-up and 1 with the acknowledged one. Each variant
    // is therefore met once by the matching attempt and once after the other attempt has failed.
    // Logger and line are built anew so that nothing carries over from the first pass.
    for (std::uint16_t start : {0, 1}) {
        LoggerModel logger(config);
        SimulatedLine line(&logger);
        lastWakeVariant = start;
        LoggerProbe probe(line.Factory());
        std::uint16_t type = 0, level = 0, channels = 0, flag7 = 0, flag6 = 0;
        EXPECT_EQ(probe.Identify(1, &type, &level, &channels, &flag7, &flag6), rc::kOk) << start;
        EXPECT_EQ(type, 8);
        EXPECT_EQ(level, config.level);
        // A plain logger sends no configuration byte, so the count stays at the default of 1.
        EXPECT_EQ(channels, config.plain ? 1 : 4);
        // Whatever the start value, a success stores the variant that worked: 0 for plain, 1 for
        // acknowledged.
        EXPECT_EQ(lastWakeVariant.load(), config.plain ? 0 : 1);
        EXPECT_FALSE(line.HasOpenLink());
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, ProbeOnModel, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Plain" : "Acknowledged"; });

// It echoes every attention byte for ever: after 256 echoes that is the line, not a logger.
TEST(LoggerModelSession, NeverWakingLoggerIsNotIdentified) {
    EmulatorConfig config;
    config.faults.neverWake = true;
    LoggerModel logger(config);
    SimulatedLine line(&logger);
    LoggerProbe probe(line.Factory());
    std::uint16_t type = 0, level = 0;
    EXPECT_EQ(probe.Identify(1, &type, &level), rc::kNotQuiet);
    EXPECT_FALSE(line.HasOpenLink());
}

// A session connected to the emulated logger with archive `number`'s header received.
class ConnectedToModel : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests below can rely on
    // a received header.
    void SetUp() override {
        session.SetPort(1);
        ASSERT_EQ(session.Connect(), rc::kOk);
        ASSERT_EQ(session.SelectArchive(config.currentArchive), rc::kOk);
        ASSERT_EQ(session.ReadHeader(), rc::kOk);
    }
    // The declaration order matters: logger is built from config, line points at logger, and
    // session uses the factory of line. Destruction runs in reverse, so the session goes before
    // the line it talks over.
    EmulatorConfig config;
    LoggerModel logger{config};
    SimulatedLine line{&logger};
    ArchiveSession session{line.Factory()};
};

TEST_F(ConnectedToModel, UploadSendsTheLaunchParametersInOrder) {
    ASSERT_EQ(session.StartUpload(30), rc::kOk);
    // 58 is the length of the header range compared below, 244 - 186.
    EXPECT_EQ(session.Total(), 58u);
    while (session.Remaining() > 0)
        ASSERT_EQ(session.UploadNext(), rc::kOk);
    EXPECT_EQ(session.UploadNext(), rc::kNoMemory);  // nothing left: no byte past the header

    const std::uint8_t* header = session.Image()->HeaderCopy();
    // The end of the range is exclusive: header bytes 186 to 243 must arrive at the logger
    // unchanged and in order.
    EXPECT_EQ(logger.UploadedParameters(), std::vector<std::uint8_t>(header + 186, header + 244));
    EXPECT_EQ(session.Stop(), rc::kOk);
    EXPECT_FALSE(line.HasOpenLink());
}

TEST_F(ConnectedToModel, PollingCollectsEachReadingOneCallLater) {
    std::array<std::uint8_t, 5> reading{};
    // The first call sends a request and returns without waiting for the answer. The buffer must
    // stay untouched on this path, which the zeros on the next line confirm.
    EXPECT_EQ(session.PollReading(reading), rc::kTimeout);  // asked, nothing here yet
    EXPECT_EQ(reading, (std::array<std::uint8_t, 5>{}));
    // Lets time pass on the simulated line so that the answer is there for the next call.
    session.Link().Delay(100);
    EXPECT_EQ(session.PollReading(reading), rc::kOk);
    for (std::uint8_t b : reading)
        EXPECT_NE(b, 0);
    EXPECT_EQ(session.Link().GetTimeout(), 0);
    session.Link().Delay(100);
    EXPECT_EQ(session.PollReading(reading), rc::kOk);  // the request sent with the last answer
}

// fault edits the configuration before the logger is built from it. expected and failedStep are
// compared in every case, and failedStep is empty for a retrieval that gets through.
struct FaultCase {
    std::string name;
    std::function<void(EmulatorConfig&)> fault;
    ResultCode expected;
    std::string failedStep;
    std::uint32_t speed;  // for a retrieval that succeeds
    bool checksums;
};

class FaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FaultTest, ReachesTheProtocolAsItsCode) {
    const FaultCase& c = GetParam();
    EmulatorConfig config;
    c.fault(config);
    LoggerModel logger(config);
    SimulatedLine line(&logger);

    const Retrieval r = Retrieve(line, config.currentArchive);
    EXPECT_EQ(r.result, c.expected) << r.failedStep;
    EXPECT_EQ(r.failedStep, c.failedStep);
    // A failed retrieval has no image to compare, so the remaining checks apply to successes
    // alone.
    if (c.expected == rc::kOk) {
        EXPECT_EQ(r.speed, c.speed);
        EXPECT_EQ(r.checksums, c.checksums);
        EXPECT_EQ(FileOf(*r.image), logger.Archive(config.currentArchive).File());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FaultTest,
    ::testing::Values(
        FaultCase{"WrongEchoAt57600FallsBackTo1200",
                  [](EmulatorConfig& c) {
                      // Bits 4 and 0 offer 57600 and 1200 and nothing between, so a failed line
                      // test at 57600 leaves 1200 as the next choice. The case after this one
                      // keeps the default mask and lands on 38400 instead.
                      c.speedMask = 0x11;
                      c.faults.wrongEchoBaud = 57600;
                  },
                  rc::kOk, "", 1200, true},
        FaultCase{"WrongEchoAt57600TakesTheNextSpeed",
                  [](EmulatorConfig& c) { c.faults.wrongEchoBaud = 57600; }, rc::kOk, "", 38400,
                  true},
        FaultCase{"SpeedMaskWronglyAcknowledged",
                  [](EmulatorConfig& c) { c.faults.maskAck = MaskAcknowledgement::kWrong; },
                  rc::kOk, "", 1200, false},
        FaultCase{"FFAfterTheNegotiation",
                  [](EmulatorConfig& c) { c.faults.ffAfterNegotiation = true; }, rc::kMalformed,
                  "Connect", 0, false},
        FaultCase{"IdentifiedAsType7", [](EmulatorConfig& c) { c.faults.identDeviceType = 7; },
                  rc::kWrongDevice, "Connect", 0, false},
        FaultCase{"HeaderOfType9", [](EmulatorConfig& c) { c.faults.headerDeviceType = 9; },
                  rc::kHeaderDeviceMismatch, "ReadHeader", 0, false},
        FaultCase{"HeaderChecksumOff",
                  [](EmulatorConfig& c) { c.faults.wrongHeaderChecksum = 0xFF; },
                  rc::kHeaderChecksum, "ReadHeader", 0, false},
        FaultCase{"CorruptBlock", [](EmulatorConfig& c) { c.faults.corruptBlock = 2; },
                  rc::kBlockChecksum, "ReadNext", 0, false},
        FaultCase{"CablePulledDuringTheTransfer",
                  [](EmulatorConfig& c) { c.faults.silentAfterSent = 1500; }, rc::kTimeout,
                  "ReadNext", 0, false}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace vs::test
