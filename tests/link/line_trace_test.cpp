// The line trace: every port of a traced factory records what crosses the line, one event a
// line, in the documented text form.
#include "link/line_trace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "link/simulated_link.h"
#include "scheduled_peer.h"
#include "support/file_contents.h"

namespace vs {
namespace {

// Runs `use` on a port of a traced factory over a simulated line whose far end echoes, and
// returns the trace's lines without their time stamps; the stamps are checked for form.
std::vector<std::string> TraceOf(const std::function<void(PortLink&)>& use,
                                 std::uint16_t refused = 0) {
    char* buffer = nullptr;
    std::size_t size = 0;
    {
        test::ScheduledPeer peer;
        peer.EchoAfter(1000);
        SimulatedLine line(&peer);
        if (refused != 0)
            line.RefusePort(refused);
        PortFactory ports = line.Factory();
        TracePorts(ports, std::make_shared<LineTrace>(open_memstream(&buffer, &size)));
        const std::unique_ptr<PortLink> port = ports();
        use(*port);
    }
    const std::string text(buffer, size);
    std::free(buffer);
    std::vector<std::string> events;
    const std::regex stamped(R"(^\d+\.\d{6} (.*)$)");
    for (const std::string& line : test::Lines(text)) {
        std::smatch match;
        if (line.starts_with("#"))
            continue;
        EXPECT_TRUE(std::regex_match(line, match, stamped)) << line;
        events.push_back(match.size() > 1 ? match[1].str() : line);
    }
    EXPECT_TRUE(text.starts_with("# vaultscan line trace, started ")) << text;
    return events;
}

TEST(LineTrace, RecordsEveryByteEachWayWithTheSpeedAndWhatHappenedToThePort) {
    const std::vector<std::string> events = TraceOf([](PortLink& port) {
        ASSERT_EQ(port.Open(1, 8192, 512), kLinkOk);
        port.WriteByte(0x44);
        EXPECT_EQ(port.ReadByte(), 0x44);
        ASSERT_EQ(port.SetSpeed(57600, 8, 0, 2), kLinkOk);
        std::vector<std::uint8_t> block(20);
        for (std::size_t k = 0; k < block.size(); ++k)
            block[k] = static_cast<std::uint8_t>(0xF0 + k);
        port.Write(static_cast<std::uint32_t>(block.size()), block.data());
        port.SendBreak(0);
        port.ClearBreak();
        port.Close();
    });
    const std::vector<std::string> expected = {
        "open 1200",
        "send 1200 44",
        "recv 1200 44",
        "speed 57600",
        "send 57600 F0 F1 F2 F3 F4 F5 F6 F7 F8 F9 FA FB FC FD FE FF",
        "send 57600 00 01 02 03",
        "break 57600 on",
        "break 57600 off",
        "close 57600",
    };
    EXPECT_EQ(events, expected);
}

// The composite operations read through the trace too: what a quiet-line wait throws away is
// in it.
TEST(LineTrace, BytesDiscardedWhileWaitingForQuietAreRecorded) {
    const std::vector<std::string> events = TraceOf([](PortLink& port) {
        ASSERT_EQ(port.Open(1, 8192, 512), kLinkOk);
        port.WriteByte(0x4C);
        port.WaitQuiet(100, 300);
        EXPECT_EQ(port.BytesAvailable(), 0u);
    });
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[1], "send 1200 4C");
    EXPECT_EQ(events[2], "recv 1200 4C");
}

TEST(LineTrace, ARefusedOpenSaysWhy) {
    const std::vector<std::string> events = TraceOf(
        [](PortLink& port) {
            EXPECT_EQ(port.Open(3, 8192, 512), kLinkFailed);
            EXPECT_FALSE(port.IsOpen());
        },
        3);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(events[0].starts_with("open-failed 0 ")) << events[0];
    EXPECT_NE(events[0].find("no such device"), std::string::npos) << events[0];
}

}  // namespace
}  // namespace vs
