/*
 * Checks how a single byte is sent to the logger and its answer judged, for four exchange
 * functions, and then the command lookup and the session's progress figure. Each framing row opens
 * a simulated port, sends its byte and compares the result, the time-out left on the port and the
 * answer bytes not consumed. The unread count matters because those bytes belong to whoever reads
 * the line next.
 */
#include "protocol/command_framing.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "protocol/archive_session.h"
#include "protocol/session_script.h"

namespace vs::test {
namespace {

enum class Exchange { kCommand, kValueAcked, kValueEchoed, kSendAndCheck };

struct FramingCase {
    std::string name;
    Exchange exchange;
    std::uint8_t byte;
    Bytes answer;
    ResultCode expected;
    std::uint32_t leftUnread;  // answer bytes the exchange must not consume
};

class FramingTest : public ::testing::TestWithParam<FramingCase> {};

TEST_P(FramingTest, SendsOneByteJudgesTheAnswerAndRestoresTheTimeout) {
    const FramingCase& c = GetParam();
    ScriptedLine wire;
    wire.peer.On(c.byte, c.answer);
    // Factory() returns a callable, and the second pair of parentheses makes the port.
    auto port = wire.line.Factory()();
    ASSERT_EQ(port->Open(1, 8192, 512), kLinkOk);
    // Whatever time-out an exchange works with, the caller's 1234 must be back afterwards, on
    // failure too.
    port->SetTimeout(1234);

    ResultCode result = rc::kOk;
    switch (c.exchange) {
        case Exchange::kCommand:
            result = Command(*port, c.byte);
            break;
        case Exchange::kValueAcked:
            result = SendValueAcked(*port, c.byte);
            break;
        case Exchange::kValueEchoed:
            result = SendValueEchoed(*port, c.byte);
            break;
        case Exchange::kSendAndCheck:
            result = SendAndCheck(*port, c.byte);
            break;
    }

    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(wire.peer.Sent(), Bytes{c.byte});
    EXPECT_EQ(port->GetTimeout(), 1234);
    port->Delay(200);  // let the whole answer arrive
    EXPECT_EQ(port->BytesAvailable(), c.leftUnread);
}

// Where the complement acknowledges, 0x41 gives 0xBE and 0x51 gives 0xAE. As a command 0x44 wants
// 00, so its complement 0xBB is refused at once and the FF behind it stays unread. An echo gives 8
// only with its FF; alone it gives 9. Silence where an answer is due gives 6. AckedFF_ComesBack
// shows that FF is taken for the acknowledgement, although it equals the value sent.
INSTANTIATE_TEST_SUITE_P(
    Exchanges, FramingTest,
    ::testing::Values(
        FramingCase{"E_IsNotAcknowledged", Exchange::kCommand, 0x45, {0x12, 0x34}, 0, 2},
        FramingCase{"C_IsNotAcknowledged", Exchange::kCommand, 0x43, {}, 0, 0},
        FramingCase{"UnknownN_IsSentButNotRead", Exchange::kCommand, 0x4E, {0xB1, 0xFF}, 19, 2},
        FramingCase{"D_ZeroFF", Exchange::kCommand, 0x44, {0x00, 0xFF}, 0, 0},
        FramingCase{"D_EchoedWithFF", Exchange::kCommand, 0x44, {0x44, 0xFF}, 8, 0},
        FramingCase{"D_EchoedAlone", Exchange::kCommand, 0x44, {0x44}, 9, 0},
        FramingCase{"D_Complemented", Exchange::kCommand, 0x44, {0xBB, 0xFF}, 9, 1},
        FramingCase{"D_Nothing", Exchange::kCommand, 0x44, {}, 6, 0},
        FramingCase{"H_SingleFF_LeavesTheRest", Exchange::kCommand, 0x48, {0xFF, 0x12}, 0, 1},
        FramingCase{"G_WrongSingle", Exchange::kCommand, 0x47, {0x00}, 9, 0},
        FramingCase{"A_BEFF", Exchange::kCommand, 0x41, {0xBE, 0xFF}, 0, 0},
        FramingCase{"A_BE00", Exchange::kCommand, 0x41, {0xBE, 0x00}, 9, 0},
        FramingCase{"Q_AEFF", Exchange::kCommand, 0x51, {0xAE, 0xFF}, 0, 0},
        FramingCase{"Echoed3_Returned", Exchange::kValueEchoed, 0x03, {0x03, 0xFF}, 0, 0},
        FramingCase{"Echoed3_Answered4", Exchange::kValueEchoed, 0x03, {0x04}, 1, 0},
        FramingCase{"Echoed3_Nothing", Exchange::kValueEchoed, 0x03, {}, 6, 0},
        FramingCase{"Echoed3_NoTerminator", Exchange::kValueEchoed, 0x03, {0x03, 0x00}, 9, 0},
        FramingCase{"Acked58_FF", Exchange::kValueAcked, 58, {0xFF}, 0, 0},
        FramingCase{"Acked58_EchoedWithFF", Exchange::kValueAcked, 58, {0x3A, 0xFF}, 8, 0},
        FramingCase{"Acked58_Other", Exchange::kValueAcked, 58, {0x12}, 9, 0},
        FramingCase{"Acked58_Nothing", Exchange::kValueAcked, 58, {}, 6, 0},
        FramingCase{"AckedFF_ComesBack", Exchange::kValueAcked, 0xFF, {0xFF}, 0, 0},
        // The handshake's exchange expects two bytes for any byte, known to the table or not.
        FramingCase{"CheckedD_ZeroFF", Exchange::kSendAndCheck, 0x44, {0x00, 0xFF}, 0, 0},
        FramingCase{"CheckedD_EchoedWithFF", Exchange::kSendAndCheck, 0x44, {0x44, 0xFF}, 8, 0},
        FramingCase{"CheckedA_BEFF", Exchange::kSendAndCheck, 0x41, {0xBE, 0xFF}, 0, 0},
        FramingCase{"CheckedA_Nothing", Exchange::kSendAndCheck, 0x41, {}, 6, 0},
        FramingCase{"CheckedB_Complemented", Exchange::kSendAndCheck, 0x42, {0xBD, 0xFF}, 0, 0},
        FramingCase{"CheckedB_SingleFF", Exchange::kSendAndCheck, 0x42, {0xFF}, 9, 0},
        FramingCase{
            "CheckedUnknownN_Complemented", Exchange::kSendAndCheck, 0x4E, {0xB1, 0xFF}, 0, 0}),
    [](const auto& info) { return info.param.name; });

TEST(CommandTable, KnowsExactlyTheLoggersCommands) {
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would not
    // end.
    for (int byte = 0; byte < 256; ++byte) {
        // These are 14 values in all. 0x4E, just past the range, is the unknown command in the
        // table above.
        const bool known = (byte >= 0x41 && byte <= 0x4D) || byte == 0x51;
        EXPECT_EQ(FindCommand(static_cast<std::uint8_t>(byte)) != nullptr, known) << byte;
    }
}

// The progress counters, reached through a session whose transfer is half-way.
class CountedSession : public ArchiveSession {
public:
    CountedSession(SimulatedLine& line, std::uint32_t all, std::uint32_t left)
        : ArchiveSession(line.Factory()) {
        // Both counters are inherited members, set here directly so that no transfer has to run.
        total = all;
        remaining = left;
    }
};

TEST(PercentDone, IsTheShareReceived) {
    SimulatedLine line;
    // 8192 - 2048 = 6144 bytes received, and 6144 / 8192 is 75 percent.
    EXPECT_DOUBLE_EQ(CountedSession(line, 8192, 2048).PercentDone(), 75.0);
    EXPECT_DOUBLE_EQ(CountedSession(line, 8192, 8192).PercentDone(), 0.0);
    // An empty transfer counts as finished; dividing 0 by 0 would give no usable share.
    EXPECT_DOUBLE_EQ(CountedSession(line, 0, 0).PercentDone(), 100.0);
}

}  // namespace
}  // namespace vs::test
