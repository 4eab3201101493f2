// The metered wrapper: it counts what the logger sends across the ports of one run, keeps the
// wrapped port's timing, and follows it when the driver closes it.
#include <gtest/gtest.h>

#include "link/metered_port.h"
#include "link/simulated_link.h"
#include "scheduled_peer.h"

namespace vs {
namespace {

using test::kMs;
using test::ScheduledPeer;

TEST(MeteredPortTest, CountsReceivedBytesAcrossPortsInTheLinesTime) {
    ScheduledPeer peer;
    SimulatedLine line{&peer};
    auto received = std::make_shared<std::atomic<std::uint64_t>>(0);
    const PortFactory ports = MeteredPortFactory(received, line.Factory());

    std::unique_ptr<PortLink> first = ports();
    ASSERT_EQ(first->Open(1, 8192, 512), kLinkOk);
    peer.Send(0x11, 50 * kMs);
    peer.Send(0x22, 60 * kMs);
    EXPECT_EQ(first->ReadByte(), 0x11);
    EXPECT_EQ(line.NowUs(), 50 * kMs);  // the wrapped line's clock moved, not a real one
    first->SetTimeout(5);
    EXPECT_EQ(first->GetTimeout(), 5);
    EXPECT_EQ(first->ReadByte(), kNoByte);  // 0x22 is due after the 5 ms time-out
    first->Delay(20);
    EXPECT_EQ(first->BytesAvailable(), 1u);
    first.reset();  // closes the wrapped port, so the next one may open

    std::unique_ptr<PortLink> second = ports();
    ASSERT_EQ(second->Open(1, 8192, 512), kLinkOk);
    EXPECT_EQ(second->GetTimeout(), 1000);
    peer.Send(0x33, line.NowUs() + 10 * kMs);
    EXPECT_EQ(second->ReadByte(), 0x33);
    EXPECT_EQ(received->load(), 2u);
    EXPECT_EQ(line.Counters().bytesRead, 2u);
}

TEST(MeteredPortTest, FollowsTheWrappedPortsSpeedAndItsClosing) {
    ScheduledPeer peer;
    SimulatedLine line{&peer};
    line.RefuseSpeed(57600);
    auto received = std::make_shared<std::atomic<std::uint64_t>>(0);
    std::unique_ptr<PortLink> port = MeteredPortFactory(received, line.Factory())();
    ASSERT_EQ(port->Open(1, 8192, 512), kLinkOk);
    ASSERT_EQ(port->SetSpeed(9600, 8, 0, 2), kLinkOk);
    EXPECT_EQ(port->Speed(), 9600u);
    EXPECT_EQ(port->SetSpeed(57600, 8, 0, 2), kLinkFailed);
    EXPECT_FALSE(port->IsOpen());
    EXPECT_FALSE(line.HasOpenLink());
    EXPECT_EQ(port->Port(), -1);
}

}  // namespace
}  // namespace vs
