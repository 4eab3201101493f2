// The composite operations every link shares (Delay, WaitQuiet, Drain, ReadByte, the write
// helpers), checked in the virtual time of a simulated line, where timings are exact.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "link/serial_link.h"
#include "link/simulated_link.h"
#include "scheduled_peer.h"

namespace vs {
namespace {

using test::kMs;
using test::ScheduledPeer;

class SerialLinkTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(link.Open(1, 8192, 512), kLinkOk); }

    ScheduledPeer peer;
    SimulatedLine line{&peer};
    SimulatedLink link{line};
};

TEST(ProcessTicksTest, FirstReadingInAProcessIsOne) {
    // A fresh process, so that no other test has read the clock first.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(ProcessTicks() == 1 ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST_F(SerialLinkTest, DelayWaitsAtLeastSeventeenMilliseconds) {
    const struct {
        std::uint32_t askedMs, waitedMs;
    } cases[] = {{0, 17}, {5, 17}, {17, 17}, {30, 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.askedMs);
        const std::uint32_t start = link.Ticks();
        const std::uint32_t end = link.Delay(c.askedMs);
        EXPECT_EQ(end - start, c.waitedMs);
        EXPECT_EQ(link.Ticks(), end);
    }
}

TEST_F(SerialLinkTest, WaitQuietOnASilentLineTakesOneGap) {
    const std::uint32_t start = link.Ticks();
    EXPECT_EQ(link.WaitQuiet(100, 300), 1);
    EXPECT_EQ(link.Ticks() - start, 100u);
    EXPECT_EQ(line.Counters().bytesRead, 0u);
}

TEST_F(SerialLinkTest, WaitQuietGivesUpAtTheFirstByteAfterTheDeadline) {
    peer.SendEvery(0x55, 50 * kMs, 50 * kMs, 2000 * kMs);
    EXPECT_EQ(link.WaitQuiet(100, 300), 0);
    // Gaps end at 101, 201, 301 and 401 ms; at 401 the byte of 350 ms is the first one
    // discarded past the deadline of 301, and the byte of 400 ms is left waiting.
    EXPECT_EQ(link.Ticks(), 401u);
    EXPECT_EQ(link.BytesAvailable(), 1u);
}

TEST_F(SerialLinkTest, WaitQuietSucceedsWhenABusyLineFallsSilentInTime) {
    peer.SendEvery(0x55, 50 * kMs, 50 * kMs, 150 * kMs);
    EXPECT_EQ(link.WaitQuiet(100, 300), 1);
    EXPECT_EQ(link.Ticks(), 301u);
    EXPECT_EQ(line.Counters().bytesRead, 3u);
}

TEST_F(SerialLinkTest, WaitQuietRaisesAShortLimitToSeventeen) {
    // WaitQuiet(1, 10): the gap is 17 ms, the deadline 1 + 17 = 18.
    const struct {
        const char* name;
        std::vector<std::uint64_t> bytesAtMs;
        int quiet;
    } cases[] = {
        // Both bytes are discarded at 18 ms: past a limit of 10, not past one of 17.
        {"bytes within the limit", {1, 12}, 1},
        // The byte of 30 ms is discarded at 35 ms, past the deadline.
        {"a byte after the limit", {1, 12, 30}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScheduledPeer schedule;
        SimulatedLine shortLine(&schedule);
        SimulatedLink shortLink(shortLine);
        ASSERT_EQ(shortLink.Open(1, 8192, 512), kLinkOk);
        for (const std::uint64_t ms : c.bytesAtMs) {
            schedule.Send(0x20, ms * kMs);
        }
        EXPECT_EQ(shortLink.WaitQuiet(1, 10), c.quiet);
        EXPECT_EQ(shortLink.Ticks(), 35u);
    }
}

TEST_F(SerialLinkTest, ReadByteTellsAnFFByteFromNoByte) {
    peer.Send(0xFF, 10 * kMs);
    peer.Send(0x00, 20 * kMs);
    EXPECT_EQ(link.ReadByte(), 0x00FF);
    EXPECT_EQ(link.ReadByte(), 0x0000);

    link.SetTimeout(300);
    const std::uint32_t start = link.Ticks();
    EXPECT_EQ(link.ReadByte(), kNoByte);
    EXPECT_EQ(link.Ticks() - start, 300u);
}

TEST_F(SerialLinkTest, OpenSetsTheTimeoutToOneSecond) {
    EXPECT_EQ(link.GetTimeout(), 1000);
    EXPECT_EQ(link.SetTimeout(50), 50);
    ASSERT_EQ(link.Open(2, 8192, 512), kLinkOk);  // open again without a Close
    EXPECT_EQ(link.GetTimeout(), 1000);
    EXPECT_EQ(link.Port(), 2);

    EXPECT_EQ(link.Close(), kLinkOk);
    EXPECT_EQ(link.Port(), -1);
    EXPECT_FALSE(link.IsOpen());
    link.SetTimeout(0);
    ASSERT_EQ(link.Open(1, 8192, 512), kLinkOk);
    EXPECT_EQ(link.GetTimeout(), 1000);
}

TEST_F(SerialLinkTest, DrainOnASilentLineReturnsNoByteAfterOnePause) {
    const std::uint32_t start = link.Ticks();
    EXPECT_EQ(link.Drain(20), kNoByte);
    EXPECT_EQ(link.Ticks() - start, 20u);
}

TEST_F(SerialLinkTest, DrainReturnsTheLastByteOnceAPausePassesEmpty) {
    peer.Send(0x11, 5 * kMs);
    peer.Send(0x22, 30 * kMs);
    const std::uint32_t start = link.Ticks();
    EXPECT_EQ(link.Drain(20), 0x22);
    // Pauses end at 21 (0x11 waiting), 41 (0x22 waiting) and 61 ms.
    EXPECT_EQ(link.Ticks() - start, 60u);
    EXPECT_EQ(link.BytesAvailable(), 0u);
}

TEST_F(SerialLinkTest, WriteHelpersSendTheTextBytes) {
    const std::uint8_t counted[] = {3, 'A', 'B', 'C', 'Z'};
    EXPECT_EQ(link.WriteCounted(counted), kLinkOk);
    EXPECT_EQ(link.WriteString("QM"), kLinkOk);
    EXPECT_EQ(link.WriteByte(0xFF), kLinkOk);

    std::string sent;
    for (const auto& byte : peer.received) {
        sent.push_back(static_cast<char>(byte.value));
    }
    EXPECT_EQ(sent, "ABCQM\xFF");
}

TEST_F(SerialLinkTest, WriteCountedRefusesANegativeLength) {
    const std::uint8_t counted[] = {0x80, 'A'};
    EXPECT_EQ(link.WriteCounted(counted), kLinkFailed);
    EXPECT_TRUE(peer.received.empty());
}

}  // namespace
}  // namespace vs
