// The simulated line: its virtual clock, how bytes cross it, and the port behaviour it
// mimics (refused numbers, one open link at a time, speeds, breaks).
#include <gtest/gtest.h>

#include <vector>

#include "link/simulated_link.h"
#include "scheduled_peer.h"

namespace vs {
namespace {

using test::kMs;
using test::ScheduledPeer;

// Runs a SimulatedLink over a SimulatedLine whose clock is virtual, so exact times can be checked
// without real waiting. The fixture opens port 1 at 1200 baud at time 0, with a ScheduledPeer as
// the far end. Writes, waiting reads, delays and AdvanceTo move the clock, and the line's counters
// record what crossed it, was lost or was refused.
class SimulatedLinkTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(link.Open(1, 8192, 512), kLinkOk); }

    // The order matters: the line is built on the peer and the link on the line. Destruction runs
    // in reverse, so a link still open can close itself while its line exists.
    ScheduledPeer peer;
    SimulatedLine line{&peer};
    SimulatedLink link{line};
};

TEST(SimulatedLineTest, FirstTicksIsOneWheneverItIsRead) {
    SimulatedLine line;
    line.AdvanceTo(123'456);
    SimulatedLink link(line);
    EXPECT_EQ(link.Ticks(), 1u);
    line.AdvanceTo(123'456 + 2'999);
    // Whole milliseconds since the first reading are added to 1: 2,999 us gives 2, hence 3.
    // Subtracting rounded clock values would give 126 - 123 + 1 = 4.
    EXPECT_EQ(link.Ticks(), 3u);
}

TEST_F(SimulatedLinkTest, WriteTakesTheLineTimeOfEachByteAtTheCurrentSpeed) {
    const std::uint8_t bytes[] = {0x41, 0x42};
    ASSERT_EQ(link.Write(2, bytes), kLinkOk);
    ASSERT_EQ(link.SetSpeed(57600, 8, 0, 2), kLinkOk);
    ASSERT_EQ(link.WriteByte(0x43), kLinkOk);

    ASSERT_EQ(peer.received.size(), 3u);
    EXPECT_EQ(peer.received[0].baud, 1200u);
    EXPECT_EQ(peer.received[0].atUs, 0u);
    // A byte takes ten bit times, 10 / 1200 s = 8333 us with the fraction dropped, and atUs is the
    // moment it begins.
    EXPECT_EQ(peer.received[1].atUs, 8333u);
    EXPECT_EQ(peer.received[2].baud, 57600u);
    EXPECT_EQ(peer.received[2].atUs, 2 * 8333u);
    // The clock stands at the end of the last byte, which took 10 / 57600 s = 173 us.
    EXPECT_EQ(line.NowUs(), 2 * 8333u + 173u);
    EXPECT_EQ(line.Counters().bytesWritten, 3u);
}

TEST_F(SimulatedLinkTest, ReadWakesWhenTheByteArrivesNotAtTheDeadline) {
    peer.Send(0x5A, 250 * kMs);
    EXPECT_EQ(link.ReadByte(), 0x5A);
    EXPECT_EQ(line.NowUs(), 250 * kMs);
    EXPECT_EQ(line.Counters().bytesRead, 1u);
}

TEST_F(SimulatedLinkTest, AnEchoComesBackAtTheLinkSpeed) {
    peer.EchoAfter(2 * kMs);
    ASSERT_EQ(link.SetSpeed(9600, 8, 0, 2), kLinkOk);
    // The echo carries the speed of this byte, 9600; one sent at the peer's default of 1200 would
    // be lost.
    ASSERT_EQ(link.WriteByte(0x44), kLinkOk);
    EXPECT_EQ(link.ReadByte(), 0x44);
}

TEST_F(SimulatedLinkTest, AByteSentAtAnotherSpeedIsLost) {
    peer.Send(0x44, 10 * kMs, 9600);
    peer.Send(0x45, 20 * kMs, 1200);
    // The read passes over the byte at the wrong speed and goes on waiting until 20 ms.
    EXPECT_EQ(link.ReadByte(), 0x45);
    EXPECT_EQ(line.Counters().bytesLost, 1u);
}

TEST_F(SimulatedLinkTest, ReadOfABlockIsAllOrNothingAndKeepsWhatArrived) {
    peer.Send(1, 10 * kMs);
    peer.Send(2, 20 * kMs);
    link.SetTimeout(100);
    std::uint8_t block[3] = {};
    std::uint32_t count = 3;
    EXPECT_EQ(link.Read(count, block), kLinkFailed);
    EXPECT_EQ(count, 0u);
    // The time-out covers the whole block: 1 + 100 = 101. Were it restarted by each byte, the read
    // would end 100 ms after the one at 20 ms, at tick 121.
    EXPECT_EQ(link.Ticks(), 101u);
    EXPECT_EQ(link.BytesAvailable(), 2u);

    peer.Send(3, 150 * kMs);
    // The failed read set count to 0, so the wanted length must be given again.
    count = 3;
    ASSERT_EQ(link.Read(count, block), kLinkOk);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(std::vector<std::uint8_t>(block, block + 3), (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST_F(SimulatedLinkTest, ReadUsesTheClockOnlyWhenItMustWait) {
    for (std::uint8_t i = 0; i < 5; ++i) {
        peer.Send(i, 1 * kMs);
    }
    // By 17 ms all five bytes have arrived, so the read below has nothing to wait for.
    link.Delay(17);
    const std::uint64_t before = line.NowUs();
    std::uint8_t block[5] = {};
    std::uint32_t count = 5;
    EXPECT_EQ(link.Read(count, block), kLinkOk);
    EXPECT_EQ(line.NowUs(), before);

    // With a time-out of 0 and too little waiting, Read gives up at once.
    peer.Send(9, 100 * kMs);
    link.SetTimeout(0);
    count = 1;
    EXPECT_EQ(link.Read(count, block), kLinkFailed);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(line.NowUs(), before);
}

TEST_F(SimulatedLinkTest, RefusedPortNumbersDoNotOpen) {
    line.RefusePort(3);
    SimulatedLink other(line);
    // A line carries one open link at a time, so the fixture's link must make way or port 4 could
    // not open below.
    link.Close();
    for (const std::uint16_t refused : {0, 3}) {
        SCOPED_TRACE(refused);
        EXPECT_EQ(other.Open(refused, 8192, 512), kLinkFailed);
        EXPECT_FALSE(other.IsOpen());
        EXPECT_EQ(other.LastOpenError().failure, OpenFailure::kNoSuchDevice);
    }
    EXPECT_EQ(other.Open(4, 8192, 512), kLinkOk);
    EXPECT_EQ(other.LastOpenError().failure, OpenFailure::kNone);
    EXPECT_EQ(line.Counters().refusedOpens, 2u);
}

TEST_F(SimulatedLinkTest, OneLinkAtATimeLikeTheRealPort) {
    const PortFactory factory = line.Factory();
    std::unique_ptr<PortLink> second = factory();
    EXPECT_EQ(second->Open(1, 8192, 512), kLinkFailed);
    EXPECT_EQ(second->LastOpenError().failure, OpenFailure::kInUse);
    EXPECT_EQ(link.LastOpenError().failure, OpenFailure::kNone);  // the open one is not touched

    link.Delay(40);
    link.Close();
    ASSERT_EQ(second->Open(1, 8192, 512), kLinkOk);
    EXPECT_EQ(second->Ticks(), 41u);  // the line's clock, not the link's
    second.reset();                   // destroying an open link closes it
    EXPECT_FALSE(line.HasOpenLink());
    // The refused attempt is not counted: the two opens are the fixture's and the second one of
    // this link.
    EXPECT_EQ(line.Counters().opens, 2u);
    EXPECT_EQ(line.Counters().closes, 2u);
}

TEST_F(SimulatedLinkTest, BytesThatArriveWithNoLinkOpenAreLost) {
    link.Close();
    peer.Send(0x10, 5 * kMs);
    // Moving the clock past 5 ms while the port is closed makes the byte arrive with nobody to
    // take it.
    line.AdvanceTo(10 * kMs);
    ASSERT_EQ(link.Open(1, 8192, 512), kLinkOk);
    EXPECT_EQ(link.BytesAvailable(), 0u);
    EXPECT_EQ(line.Counters().bytesLost, 1u);
}

TEST_F(SimulatedLinkTest, SpeedsFollowTheSettingsTexts) {
    EXPECT_EQ(link.Speed(), 1200u);
    // A rate without a settings text is turned down before anything changes, so the port stays
    // open at its old speed.
    EXPECT_EQ(link.SetSpeed(115200, 8, 0, 2), kLinkFailed);
    EXPECT_EQ(link.Speed(), 1200u);
    EXPECT_EQ(link.SetSpeed(57600, 8, 0, 2), kLinkOk);
    EXPECT_EQ(link.Configure("nonsense", 0), kLinkFailed);
    EXPECT_TRUE(link.IsOpen());
    EXPECT_EQ(link.Configure("COM1:96,n,8,1", 0), kLinkOk);
    EXPECT_EQ(link.Configure(nullptr, 0), kLinkOk);
    EXPECT_EQ(link.Speed(), 1200u);
    // Only changes that succeeded are listed, without the 1200 set by Open or the refused
    // attempts.
    EXPECT_EQ(line.Counters().speeds, (std::vector<std::uint32_t>{57600, 9600, 1200}));
}

TEST_F(SimulatedLinkTest, ASpeedTheDriverRefusesClosesThePort) {
    // Unlike 115200, this rate has a settings text, so the refusal comes from the driver, and that
    // closes the port.
    line.RefuseSpeed(57600);
    EXPECT_EQ(link.SetSpeed(57600, 8, 0, 2), kLinkFailed);
    EXPECT_FALSE(link.IsOpen());
    EXPECT_FALSE(line.HasOpenLink());
}

TEST_F(SimulatedLinkTest, ABreakIsHeldForItsDuration) {
    link.SendBreak(3000);
    ASSERT_EQ(peer.breaks.size(), 2u);
    EXPECT_TRUE(peer.breaks[0].on);
    EXPECT_FALSE(peer.breaks[1].on);
    EXPECT_EQ(peer.breaks[1].atUs - peer.breaks[0].atUs, 3000 * kMs);

    link.SendBreak(0);  // stays on until cleared
    EXPECT_EQ(peer.breaks.size(), 3u);
    EXPECT_NE(link.ClearBreak(), 0);
    ASSERT_EQ(peer.breaks.size(), 4u);
    EXPECT_FALSE(peer.breaks[3].on);
    // Breaks are counted when they start, so the four on and off events make two.
    EXPECT_EQ(line.Counters().breaks, 2u);
}

TEST_F(SimulatedLinkTest, PurgeDropsWhatIsWaiting) {
    peer.Send(1, 1 * kMs);
    peer.Send(2, 2 * kMs);
    link.Delay(17);
    EXPECT_EQ(link.BytesAvailable(), 2u);
    EXPECT_NE(link.Purge(), 0);
    EXPECT_EQ(link.BytesAvailable(), 0u);
}

}  // namespace
}  // namespace vs
