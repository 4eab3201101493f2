/*
 * Checks how ArchiveSession agrees on a line speed with a scripted logger. The mask has one bit
 * for each speed code; NegotiateSpeed works down from code 4, runs one TrySpeed attempt for each
 * offered code and returns to 1200 baud after a failure. An attempt sends the attention byte, the
 * speed command and the code at the old speed, then switches the port and sends attention again.
 * Above 1200 baud a line test of 256 values follows. The scripts must be queued in the order in
 * which the session sends.
 */
#include "protocol/speed_negotiation.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "protocol/archive_session.h"
#include "protocol/session_script.h"

namespace vs::test {
namespace {

// Microseconds in a millisecond, the unit of the peer's times.
constexpr std::uint64_t kMs = 1000;

// One attempt up to the attention byte at the new speed, answered as a healthy logger does.
void ScriptSpeedChange(ScriptedPeer& peer, std::uint8_t code) {
    // Attention, the speed command 0x49 answered by B6 FF, the code echoed with FF, and attention
    // once more. That last exchange already takes place at the new speed.
    peer.On(0x44, {0x00, 0xFF})
        .On(0x49, {0xB6, 0xFF})
        .On(code, {code, 0xFF})
        .On(0x44, {0x00, 0xFF});
}

// The 256 line-test exchanges; the value `wrongAt` comes back one less.
void ScriptLineTest(ScriptedPeer& peer, std::optional<std::uint8_t> wrongAt = std::nullopt) {
    // The counter is an int because an 8-bit one would wrap from 0xFF to 0 and the loop would not
    // end.
    for (int i = 0; i <= 0xFF; ++i) {
        const auto v = static_cast<std::uint8_t>(i);
        peer.On(0x4D, {0xB2, 0xFF});
        // An empty wrongAt compares unequal to every value, so by default the whole test passes.
        // At a wrong echo the script stops, because the session breaks off there and sends no
        // further pair.
        if (wrongAt == v) {
            peer.On(v, {static_cast<std::uint8_t>(v - 1), 0xFF});
            return;
        }
        peer.On(v, {v, 0xFF});
    }
}

// What the session sends in a line test up to and including lastValue. For 0x13 that is 20 pairs
// or 40 bytes, for the default 256 pairs or 512 bytes.
Bytes LineTestBytes(int lastValue = 0xFF) {
    Bytes out;
    for (int i = 0; i <= lastValue; ++i) {
        out.push_back(0x4D);
        out.push_back(static_cast<std::uint8_t>(i));
    }
    return out;
}

class SpeedTest : public OpenSessionTest {};

TEST_F(SpeedTest, MaskZeroSendsNothingAndStaysAt1200) {
    EXPECT_EQ(session.NegotiateSpeed(0x00), rc::kOk);
    EXPECT_TRUE(wire.peer.Sent().empty());
    EXPECT_EQ(wire.line.Counters().speeds, std::vector<std::uint32_t>{1200});
}

TEST_F(SpeedTest, Mask01ChangesTo1200WithoutLineTest) {
    // Mask 0x01 offers code 0 alone. The full change is still carried out although the speed stays
    // the same, but attention is the last byte sent.
    ScriptSpeedChange(wire.peer, 0);
    EXPECT_EQ(session.NegotiateSpeed(0x01), rc::kOk);
    EXPECT_EQ(wire.peer.Sent(), (Bytes{0x44, 0x49, 0x00, 0x44}));
    EXPECT_EQ(session.Link().Speed(), 1200u);
}

TEST_F(SpeedTest, Mask11Stays57600WhenItsLineTestPasses) {
    // 0x11 has bits 4 and 0 set, so code 4 is tried first and code 0 remains as the fallback,
    // which this test does not need.
    ScriptSpeedChange(wire.peer, 4);
    ScriptLineTest(wire.peer);
    EXPECT_EQ(session.NegotiateSpeed(0x11), rc::kOk);
    EXPECT_EQ(wire.peer.Sent(), Concat({0x44, 0x49, 0x04, 0x44}, LineTestBytes()));
    EXPECT_TRUE(wire.peer.Mismatches().empty());
    EXPECT_EQ(session.Link().Speed(), 57600u);
    const auto& sent = wire.peer.SentDetailed();
    EXPECT_EQ(sent[2].baud, 1200u);  // the code goes out before the switch
    EXPECT_EQ(sent[3].baud, 57600u);
    EXPECT_EQ(sent.back().baud, 57600u);
}

TEST_F(SpeedTest, WrongEchoInTheLineTestFallsBackTo1200) {
    ScriptSpeedChange(wire.peer, 4);
    ScriptLineTest(wire.peer, 0x13);
    // The fallback is a complete second change, beginning with attention at 1200 baud, and is not
    // just a switch of the local port.
    ScriptSpeedChange(wire.peer, 0);
    EXPECT_EQ(session.NegotiateSpeed(0x11), rc::kOk);
    // The first 44 bytes are the failed attempt, 4 for the change and 40 for the line test up to
    // 0x13. The last four are the change to code 0.
    EXPECT_EQ(wire.peer.Sent(), Concat(Concat({0x44, 0x49, 0x04, 0x44}, LineTestBytes(0x13)),
                                       {0x44, 0x49, 0x00, 0x44}));
    EXPECT_TRUE(wire.peer.Mismatches().empty());
    EXPECT_EQ(session.Link().Speed(), 1200u);
}

// Once the logger has echoed the code it listens at the new speed. When the line at the new
// speed is not quiet, the attempt has failed like any other and the next speed is tried from
// 1200 baud, where the logger is by then again. When our port cannot take the new speed it
// is closed, so the next attempt cannot set 1200 either and the negotiation fails: never
// success with the two ends at different speeds.
TEST(SpeedNegotiation, ALoggerThatSwitchedWithoutUsIsAFailedAttempt) {
    // sent shows where each case stops. With noise at 57600 the attention byte after code 04 is
    // missing and the change to code 00 follows; with the refused port nothing comes after code
    // 04.
    const struct {
        const char* name;
        std::function<void(ScriptedLine&)> fault;
        ResultCode result;
        Bytes sent;
    } cases[] = {
        {"no quiet line at 57600",
         [](ScriptedLine& w) { w.peer.Emit(Bytes(200, 0x55), 0, 5 * kMs, 57600); },
         rc::kOk,
         {0x44, 0x49, 0x04, 0x44, 0x49, 0x00, 0x44}},
        {"port refuses 57600",
         [](ScriptedLine& w) { w.line.RefuseSpeed(57600); },
         rc::kPortFailed,
         {0x44, 0x49, 0x04}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedLine wire;
        ArchiveSession session(wire.line.Factory());
        ASSERT_EQ(session.Link().Open(1, 8192, 512), kLinkOk);
        c.fault(wire);
        // The first attempt is scripted no further than the echo of the code, because in both
        // cases the session sends nothing at 57600.
        wire.peer.On(0x44, {0x00, 0xFF}).On(0x49, {0xB6, 0xFF}).On(4, {4, 0xFF});
        // Queued for both cases but used just by the first; the refused port ends the negotiation
        // before it.
        ScriptSpeedChange(wire.peer, 0);
        EXPECT_EQ(session.NegotiateSpeed(0x11), c.result);
        EXPECT_EQ(wire.peer.Sent(), c.sent);
        // After a success both ends must be back at 1200. After the port failure there is no speed
        // to compare, and the link has to be closed.
        if (c.result == rc::kOk) {
            EXPECT_TRUE(wire.peer.Mismatches().empty());
            EXPECT_EQ(session.Link().Speed(), 1200u);
        } else {
            EXPECT_FALSE(wire.line.HasOpenLink());
        }
    }
}

TEST_F(SpeedTest, NoWayBackTo1200IsPortFailure) {
    // Refused after the fixture has opened the port. Even mask 0 makes the negotiation set 1200
    // baud, so the refusal comes back as kPortFailed instead of being passed over.
    wire.line.RefuseSpeed(1200);
    EXPECT_EQ(session.NegotiateSpeed(0x00), rc::kPortFailed);
}

// One call of TrySpeed, with the mask and the code given separately so that a code the mask does
// not offer can be asked for. sent shows how far the attempt got.
struct AttemptCase {
    std::string name;
    std::uint16_t mask;
    std::uint16_t code;
    std::function<void(ScriptedLine&)> script;
    ResultCode expected;
    Bytes sent;
};

class AttemptTest : public SpeedTest, public ::testing::WithParamInterface<AttemptCase> {};

TEST_P(AttemptTest, FailedStepGivesItsCode) {
    GetParam().script(wire);
    EXPECT_EQ(session.TrySpeed(GetParam().mask, GetParam().code), GetParam().expected);
    EXPECT_EQ(wire.peer.Sent(), GetParam().sent);
    EXPECT_TRUE(wire.peer.Mismatches().empty());
}

// The cases follow the order of the steps in an attempt, from the checks made before anything is
// sent. 0x0F lacks bit 4, and code 8 lies beyond the eight bits of 0xFF, so both are turned down
// with no byte on the line.
INSTANTIATE_TEST_SUITE_P(
    Attempts, AttemptTest,
    ::testing::Values(
        AttemptCase{"NotOffered", 0x0F, 4, [](ScriptedLine&) {}, rc::kWrongDevice, {}},
        AttemptCase{"CodeOutsideTheTable", 0xFF, 8, [](ScriptedLine&) {}, rc::kWrongDevice, {}},
        AttemptCase{"NotQuietBeforeTheSpeedCommand",
                    0x10,
                    4,
                    [](ScriptedLine& w) { w.peer.Gap(20 * kMs).On(0x44, Bytes(40, 0x55)); },
                    rc::kNotQuiet,
                    {0x44}},
        AttemptCase{"SpeedCommandUnanswered",
                    0x10,
                    4,
                    [](ScriptedLine& w) {
                        // The command gets no answer at all, which gives a timeout; a wrong answer
                        // such as the 5 in the next case gives kValueNotEchoed.
                        w.peer.On(0x44, {0x00, 0xFF}).On(0x49);
                    },
                    rc::kTimeout,
                    {0x44, 0x49}},
        AttemptCase{"CodeNotEchoed",
                    0x10,
                    4,
                    [](ScriptedLine& w) {
                        w.peer.On(0x44, {0x00, 0xFF}).On(0x49, {0xB6, 0xFF}).On(4, {5, 0xFF});
                    },
                    rc::kValueNotEchoed,
                    {0x44, 0x49, 0x04}},
        AttemptCase{"NoAttentionAtTheNewSpeed",
                    0x10,
                    4,
                    [](ScriptedLine& w) {
                        // Nothing is scripted for the attention byte that follows the switch, so
                        // the attempt runs into its timeout there.
                        w.peer.On(0x44, {0x00, 0xFF}).On(0x49, {0xB6, 0xFF}).On(4, {4, 0xFF});
                    },
                    rc::kTimeout,
                    {0x44, 0x49, 0x04, 0x44}},
        AttemptCase{"WrongLineTestEcho", 0x10, 4,
                    [](ScriptedLine& w) {
                        // The same wrong echo that NegotiateSpeed recovers from. TrySpeed itself
                        // does not fall back: it returns the code and sends nothing after the bad
                        // value.
                        ScriptSpeedChange(w.peer, 4);
                        ScriptLineTest(w.peer, 0x13);
                    },
                    rc::kValueNotEchoed, Concat({0x44, 0x49, 0x04, 0x44}, LineTestBytes(0x13))},
        // The logger has switched but the port cannot follow: a failed attempt, not success.
        AttemptCase{"PortRefusesTheNewSpeed",
                    0x10,
                    4,
                    [](ScriptedLine& w) {
                        w.line.RefuseSpeed(57600);
                        w.peer.On(0x44, {0x00, 0xFF}).On(0x49, {0xB6, 0xFF}).On(4, {4, 0xFF});
                    },
                    rc::kPortFailed,
                    {0x44, 0x49, 0x04}},
        AttemptCase{"NotQuietAtTheNewSpeed",
                    0x10,
                    4,
                    [](ScriptedLine& w) {
                        w.peer.On(0x44, {0x00, 0xFF}).On(0x49, {0xB6, 0xFF}).On(4, {4, 0xFF});
                        // Garbage at 57600 baud for the first second, heard once the port
                        // has switched.
                        w.peer.Emit(Bytes(200, 0x55), 0, 5 * kMs, 57600);
                    },
                    rc::kNotQuiet,
                    {0x44, 0x49, 0x04}}),
    [](const auto& info) { return info.param.name; });

// Code 7 is the last one with a speed of its own; 8 already gets the default.
TEST(SpeedTable, CodesAboveSevenMean1200) {
    EXPECT_EQ(BaudForCode(4), 57600u);
    EXPECT_EQ(BaudForCode(7), 460800u);
    EXPECT_EQ(BaudForCode(8), 1200u);
}

TEST(SpeedNegotiation, MaskFFFromTheLoggerTriesCodesFourDownToZero) {
    ScriptedLine wire;
    // 0xFF also offers codes 5 to 7, but the expected bytes contain no attempt at them: the
    // negotiation starts at 4.
    ScriptConnectUpToMask(wire.peer, {5, 8, 0x1F}, 0xFF);
    for (std::uint8_t code = 4; code >= 1; --code) {
        // The code is answered with 00 instead of its own value, so the attempt fails before the
        // port switches and costs three bytes.
        wire.peer.On(0x44, {0x00, 0xFF}).On(0x49, {0xB6, 0xFF}).On(code, {0x00, 0xFF});
    }
    ScriptSpeedChange(wire.peer, 0);
    ArchiveSession session(wire.line.Factory());
    session.SetPort(1);
    EXPECT_EQ(session.Connect(), rc::kOk);

    // Three bytes for waking, identification and mask, four failed attempts of three bytes and the
    // final change of four: 19 in all.
    Bytes expected{0x44, 0x41, 0x4A};
    for (std::uint8_t code = 4; code >= 1; --code)
        expected = Concat(expected, {0x44, 0x49, code});
    expected = Concat(expected, {0x44, 0x49, 0x00, 0x44});
    EXPECT_EQ(wire.peer.Sent(), expected);
    // Falling back through all the speeds does not cost the session its block checksums.
    EXPECT_FALSE(session.NoChecksums());
    EXPECT_EQ(session.Link().Speed(), 1200u);
}

}  // namespace
}  // namespace vs::test
