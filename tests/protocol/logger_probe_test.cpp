/*
 * Drives LoggerProbe against a scripted far end and checks the result codes, the bytes sent, the
 * breaks and the values decoded from the answer. Identify opens the port, wakes the logger in the
 * plain or the acknowledged way, sends A (0x41) and reads the identification. The order of the
 * attempts depends on lastWakeVariant, which is shared by all probes, so the fixture restores it
 * after each test. Tests that call PlainWakeUp or AckWakeUp directly have to open the link and set
 * its timeout first. The parameterised suites cover the limits of the answer formats and of the
 * echo counts.
 */
#include "protocol/logger_probe.h"

#include <gtest/gtest.h>

#include <string>

#include "protocol/session_script.h"

namespace vs::test {
namespace {

// Peer times are in microseconds, so this is one millisecond.
constexpr std::uint64_t kMs = 1000;

// The plain wake-up of a logger that ignores the first 21 bytes D (0x44) and then answers 00 to
// each of the last two.
void ScriptPlainWakeUp(ScriptedPeer& peer) {
    peer.Repeat(21, 0x44, {}).On(0x44, {0x00}).On(0x44, {0x00});
}

// The acknowledged wake-up of a logger that echoes the first D (0x44) and is then awake.
void ScriptAckWakeUp(ScriptedPeer& peer) {
    peer.On(0x44, {0x44, 0xFF}).On(0x44, {0x00, 0xFF});
}

class ProbeTest : public ::testing::Test {
protected:
    void SetUp() override { saved_ = lastWakeVariant.load(); }
    void TearDown() override { lastWakeVariant = saved_; }

    ResultCode Identify() {
        return probe.Identify(1, &deviceType, &level, &channelCount, &flag7, &flag6);
    }
    // Bytes the PC sent before the first break began.
    std::size_t SentBeforeFirstBreak() const {
        const auto& breaks = wire.peer.Breaks();
        if (breaks.empty())
            return wire.peer.Sent().size();
        std::size_t n = 0;
        for (const auto& r : wire.peer.SentDetailed())
            n += r.atUs < breaks.front().atUs;
        return n;
    }

    // Declared before probe, whose initialiser takes the factory of this line.
    ScriptedLine wire;
    LoggerProbe probe{wire.line.Factory()};
    // 77 is a marker no script sends as a value, so an output that still holds it afterwards was
    // not written by Identify.
    std::uint16_t deviceType = 77, level = 77, channelCount = 77, flag7 = 77, flag6 = 77;

private:
    std::uint16_t saved_ = 0;
};

TEST_F(ProbeTest, NothingAttachedTriesPlainThenAcknowledgedWithABreak) {
    lastWakeVariant = 0;
    EXPECT_EQ(Identify(), rc::kNoIdentification);

    // Plain: 21 bytes and the final D (0x44); acknowledged: four D (0x44), the last after the
    // break.
    EXPECT_EQ(wire.peer.Sent(), Bytes(26, 0x44));
    // 22 bytes of the plain attempt plus three of the acknowledged one. The break follows, and
    // then the 26th byte.
    EXPECT_EQ(SentBeforeFirstBreak(), 25u);
    // One break makes two entries, its start and its end; their distance, 3000 ms, is how long it
    // was held.
    ASSERT_EQ(wire.peer.Breaks().size(), 2u);
    EXPECT_EQ(wire.peer.Breaks()[1].atUs - wire.peer.Breaks()[0].atUs, 3000 * kMs);
    EXPECT_FALSE(wire.line.HasOpenLink());
    // Both attempts share one opening of the port, so it is closed once.
    EXPECT_EQ(wire.line.Counters().closes, 1u);
    // With no logger found, the outputs hold defaults instead of the 77 they started with: zero
    // for type and level, one for the channel count.
    EXPECT_EQ(deviceType, 0);
    EXPECT_EQ(level, 0);
    EXPECT_EQ(channelCount, 1);
    // A failed identification leaves the remembered variant as it was.
    EXPECT_EQ(lastWakeVariant.load(), 0);
}

TEST_F(ProbeTest, AfterAnAcknowledgedSuccessTheOrderIsAckPlainAck) {
    lastWakeVariant = 1;
    EXPECT_EQ(Identify(), rc::kNoIdentification);
    // 4 + 22 + 4: an acknowledged, a plain and a second acknowledged attempt, with a break in both
    // acknowledged ones.
    EXPECT_EQ(wire.peer.Sent(), Bytes(30, 0x44));
    EXPECT_EQ(SentBeforeFirstBreak(), 3u);
    EXPECT_EQ(wire.peer.Breaks().size(), 4u);  // two breaks, each raised and cleared
}

TEST_F(ProbeTest, AcknowledgedLoggerIsFoundAndNextTimeAskedFirst) {
    lastWakeVariant = 1;
    ScriptAckWakeUp(wire.peer);
    // After the count come the level, the type and the configuration byte. The four bytes behind
    // them are accepted and do not disturb the decoded values.
    wire.peer.On(0x41, IdentificationAnswer({5, 8, 0x0F, 1, 2, 3, 4}));
    ASSERT_EQ(Identify(), rc::kOk);
    EXPECT_EQ(deviceType, 8);
    EXPECT_EQ(level, 5);
    EXPECT_EQ(channelCount, 4);
    EXPECT_EQ(lastWakeVariant.load(), 1);

    ScriptAckWakeUp(wire.peer);
    wire.peer.On(0x41, IdentificationAnswer({5, 8, 0x0F}));
    ASSERT_EQ(Identify(), rc::kOk);
    // The same three bytes twice: neither call spent a plain attempt, because the acknowledged one
    // came first and worked.
    EXPECT_EQ(wire.peer.Sent(), (Bytes{0x44, 0x44, 0x41, 0x44, 0x44, 0x41}));
    EXPECT_TRUE(wire.peer.Mismatches().empty());
    EXPECT_FALSE(wire.line.HasOpenLink());
}

TEST_F(ProbeTest, PlainLoggerIsFoundAfterTheAcknowledgedAttemptAndRemembered) {
    lastWakeVariant = 1;  // the acknowledged attempt fails first, then the plain one works
    // Uses up the whole acknowledged attempt, three bytes before its break and one after, so the
    // plain script begins exactly where the plain attempt does.
    wire.peer.Repeat(4, 0x44, {});
    ScriptPlainWakeUp(wire.peer);
    // The plain answer is a count and then that many bytes, without framing. The level is the
    // second byte after the count and the type the fourth; 0x11 and 0x22 mark the positions that
    // are not reported.
    wire.peer.On(0x41, {4, 0x11, 6, 0x22, 8});
    ASSERT_EQ(Identify(), rc::kOk);
    EXPECT_EQ(level, 6);
    EXPECT_EQ(deviceType, 8);
    EXPECT_EQ(channelCount, 1);
    EXPECT_EQ(flag6, 77);  // the plain answer carries no configuration byte
    EXPECT_EQ(lastWakeVariant.load(), 0);
    EXPECT_EQ(wire.peer.StepsLeft(), 0u);
    EXPECT_FALSE(wire.line.HasOpenLink());
}

struct PlainAnswerCase {
    std::string name;
    Bytes answer;
    ResultCode expected;
    std::uint16_t deviceType;
};

// ProbeTest already derives from testing::Test, so the parameter comes in through
// WithParamInterface rather than TestWithParam.
class PlainAnswerTest : public ProbeTest, public ::testing::WithParamInterface<PlainAnswerCase> {};

TEST_P(PlainAnswerTest, CountAndBytesAreChecked) {
    lastWakeVariant = 0;
    ScriptPlainWakeUp(wire.peer);
    wire.peer.On(0x41, GetParam().answer);
    EXPECT_EQ(Identify(), GetParam().expected);
    EXPECT_EQ(deviceType, GetParam().deviceType);
    EXPECT_FALSE(wire.line.HasOpenLink());
}

// Counts from 4 to 50 are accepted, with 3 and 51 as the nearest rejected values. Count50 really
// carries 50 bytes, 4 + 46. A count out of range is malformed, while an answer that stops early is
// reported as no identification; in both cases the type stays 0.
INSTANTIATE_TEST_SUITE_P(
    Answers, PlainAnswerTest,
    ::testing::Values(PlainAnswerCase{"Count4Type8", {4, 0, 5, 0, 8}, rc::kOk, 8},
                      PlainAnswerCase{"Count50", Concat({50, 0, 5, 0, 8}, Bytes(46, 1)), 0, 8},
                      PlainAnswerCase{"Count3", {3, 0, 5, 0}, rc::kMalformed, 0},
                      PlainAnswerCase{"Count51", Concat({51}, Bytes(51, 1)), rc::kMalformed, 0},
                      PlainAnswerCase{"NoCount", {}, rc::kNoIdentification, 0},
                      PlainAnswerCase{"ByteMissing", {4, 0, 5, 0}, rc::kNoIdentification, 0}),
    [](const auto& info) { return info.param.name; });

// In the expectations 77 means that the flag was left unwritten, and a channel count of 1 is the
// default.
struct AckAnswerCase {
    std::string name;
    Bytes answer;  // to A (0x41)
    ResultCode expected;
    std::uint16_t channelCount, flag6, flag7;
};

class AckAnswerTest : public ProbeTest, public ::testing::WithParamInterface<AckAnswerCase> {};

TEST_P(AckAnswerTest, ConfigurationByteAndFramingAreDecoded) {
    lastWakeVariant = 1;
    ScriptAckWakeUp(wire.peer);
    wire.peer.On(0x41, GetParam().answer);
    EXPECT_EQ(Identify(), GetParam().expected);
    EXPECT_EQ(channelCount, GetParam().channelCount);
    EXPECT_EQ(flag6, GetParam().flag6);
    EXPECT_EQ(flag7, GetParam().flag7);
    EXPECT_FALSE(wire.line.HasOpenLink());
}

// 0xCB is 1100 1011 in binary: bits 6 and 7 give both flags, and the three bits set in the low
// half agree with three channels. Type 6 reports the flags but keeps one channel, and type 12
// takes nothing from the byte. In NoTerminator the last byte is 00 instead of FF: the result is
// malformed, yet channels and flags have already been filled in.
INSTANTIATE_TEST_SUITE_P(
    Answers, AckAnswerTest,
    ::testing::Values(
        AckAnswerCase{"Type8_CB", IdentificationAnswer({5, 8, 0xCB}), rc::kOk, 3, 1, 1},
        AckAnswerCase{"Type6_CB", IdentificationAnswer({5, 6, 0xCB}), rc::kOk, 1, 1, 1},
        AckAnswerCase{"Type12_CB", IdentificationAnswer({5, 12, 0xCB}), rc::kOk, 1, 77, 77},
        AckAnswerCase{"Type8_NoConfigurationByte", IdentificationAnswer({5, 8}), 0, 1, 77, 77},
        AckAnswerCase{"EmptyAnswer", IdentificationAnswer({}), rc::kOk, 1, 77, 77},
        AckAnswerCase{"NoTerminator", {0xBE, 0xFF, 3, 5, 8, 0x0F, 0x00}, rc::kMalformed, 4, 0, 0},
        AckAnswerCase{"ByteMissing", {0xBE, 0xFF, 3, 5, 8}, rc::kNoIdentification, 1, 77, 77},
        AckAnswerCase{"IdentifyEchoed", {0x41, 0xFF}, rc::kEchoedNotAcked, 1, 77, 77},
        AckAnswerCase{"IdentifyUnanswered", {}, rc::kTimeout, 1, 77, 77}),
    [](const auto& info) { return info.param.name; });

TEST_F(ProbeTest, PlainWakeUpOnAnEchoingLineStopsAfter261Bytes) {
    // With no script set, every byte sent comes straight back, as from a line looped onto itself.
    wire.peer.EchoAfterScript();
    ASSERT_EQ(probe.Link().Open(1, 8192, 512), kLinkOk);
    probe.Link().SetTimeout(300);
    EXPECT_EQ(probe.PlainWakeUp(), rc::kNotQuiet);
    EXPECT_EQ(wire.peer.Sent().size(), 261u);
}

struct EchoRunCase {
    std::string name;
    bool acknowledged;
    std::size_t echoes;  // attention bytes answered as an echo before the logger is awake
    ResultCode expected;
    std::size_t sent;  // attention bytes sent in all
};

class EchoRunTest : public ProbeTest, public ::testing::WithParamInterface<EchoRunCase> {};

TEST_P(EchoRunTest, LongEchoRunsAreTheLineNotALogger) {
    const EchoRunCase& c = GetParam();
    // The logger echoes and then falls silent; each plain echo comes back while the PC is
    // pausing before its next D (0x44).
    wire.peer.Repeat(c.echoes, 0x44, c.acknowledged ? Bytes{0x44, 0xFF} : Bytes{0x44});
    ASSERT_EQ(probe.Link().Open(1, 8192, 512), kLinkOk);
    probe.Link().SetTimeout(300);
    EXPECT_EQ(c.acknowledged ? probe.AckWakeUp() : probe.PlainWakeUp(), c.expected);
    EXPECT_EQ(wire.peer.Sent().size(), c.sent);
}

// Ack255 adds up as 256 echoed bytes, two that stay unanswered and one more after the break, 259
// in all. One echo more reaches the limit, and the wake-up gives up with kNotQuiet instead of
// sending a break.
INSTANTIATE_TEST_SUITE_P(
    Runs, EchoRunTest,
    ::testing::Values(
        // The first D (0x44) of the acknowledged wake-up only rouses the logger.
        EchoRunCase{"Ack256", true, 257, rc::kNotQuiet, 258},
        EchoRunCase{"Ack255", true, 256, rc::kNoIdentification, 259},
        EchoRunCase{"Plain256", false, 256, rc::kNotQuiet, 258},
        EchoRunCase{"Plain255", false, 255, rc::kNoIdentification, 258},
        // Up to five echoes the PC tops the burst up to 21 bytes; from six on it sends none.
        EchoRunCase{"PlainNone", false, 0, rc::kNoIdentification, 22},
        EchoRunCase{"PlainFour", false, 4, rc::kNoIdentification, 22},
        EchoRunCase{"PlainFive", false, 5, rc::kNoIdentification, 8}),
    [](const auto& info) { return info.param.name; });

TEST_F(ProbeTest, AckWakeUpBreaksWhenTheEchoesStopAndTriesOnceMore) {
    // Three echoes, two unanswered bytes that lead to the break, and then the byte after the
    // break, which is acknowledged. StepsLeft being 0 shows that all six were sent.
    wire.peer.Repeat(3, 0x44, {0x44, 0xFF}).Repeat(2, 0x44, {}).On(0x44, {0x00, 0xFF});
    ASSERT_EQ(probe.Link().Open(1, 8192, 512), kLinkOk);
    probe.Link().SetTimeout(300);
    EXPECT_EQ(probe.AckWakeUp(), rc::kOk);
    ASSERT_EQ(wire.peer.Breaks().size(), 2u);
    EXPECT_EQ(wire.peer.Breaks()[1].atUs - wire.peer.Breaks()[0].atUs, 3000 * kMs);
    EXPECT_EQ(wire.peer.StepsLeft(), 0u);
}

TEST_F(ProbeTest, ChatteringLineIsNotQuiet) {
    // 2000 bytes at 10 ms intervals keep the line busy for 20 seconds. The probe wants silence
    // before it transmits, so it gives up without having sent a byte.
    wire.peer.Emit(Bytes(2000, 0x55), 0, 10 * kMs);
    EXPECT_EQ(Identify(), rc::kNotQuiet);
    EXPECT_TRUE(wire.peer.Sent().empty());
    EXPECT_FALSE(wire.line.HasOpenLink());
}

TEST_F(ProbeTest, PortThatCannotBeOpenedIsNotClosed) {
    wire.line.RefusePort(1);
    EXPECT_EQ(Identify(), rc::kPortFailed);
    EXPECT_EQ(wire.line.Counters().opens, 0u);
    EXPECT_EQ(wire.line.Counters().closes, 0u);
    // The outputs are reset even when the port cannot be opened.
    EXPECT_EQ(deviceType, 0);
}

TEST_F(ProbeTest, PortThatRefuses1200BaudIsClosed) {
    // Opening still works here and setting the speed fails, so unlike in the test above there is a
    // port to be closed again.
    wire.line.RefuseSpeed(1200);
    EXPECT_EQ(Identify(), rc::kPortFailed);
    EXPECT_FALSE(wire.line.HasOpenLink());
    EXPECT_TRUE(wire.peer.Sent().empty());
}

// The channel count and the flags may be left out of the call.
TEST_F(ProbeTest, ShortFormFillsTypeAndLevel) {
    lastWakeVariant = 1;
    ScriptAckWakeUp(wire.peer);
    wire.peer.On(0x41, IdentificationAnswer({6, 8, 0x01}));
    EXPECT_EQ(probe.Identify(1, &deviceType, &level), rc::kOk);
    EXPECT_EQ(deviceType, 8);
    EXPECT_EQ(level, 6);
}

}  // namespace
}  // namespace vs::test
