// The text forms `launch` takes: durations and channel lists.
#include <gtest/gtest.h>

#include "cli/launch_values.h"

namespace vs::cli {
namespace {

// Results count half seconds: "1h30m" is 5400 s, so 10800. "1.25s" would be 2.5 of them and is
// refused; "1.5m" is refused too, though 90 s would come out whole. Units must run from large to
// small without repeats, and a number after a unit needs its own. "99999999999s" is refused
// although its double fits 64 bits.
TEST(LaunchValues, DurationsInHalfSeconds) {
    const struct {
        const char* text;
        // nullopt means the text must be refused, which differs from the valid 0 that "0" gives.
        std::optional<std::uint64_t> halfSeconds;
    } cases[] = {
        {"90", 180},
        {"1.5", 3},
        {"1.5s", 3},
        {"0.50s", 1},
        {"8s", 16},
        {"10m", 1200},
        {"1h30m", 10800},
        {"1h 30m 15s", 10830},
        {"2d", 345600},
        {"0", 0},
        {"1H", 7200},
        {"", std::nullopt},
        {"1.25s", std::nullopt},
        {"1.5m", std::nullopt},
        {"30m1h", std::nullopt},
        {"1h1h", std::nullopt},
        {"-5s", std::nullopt},
        {"1h30", std::nullopt},
        {"10x", std::nullopt},
        {"99999999999s", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseDuration(c.text), c.halfSeconds) << '"' << c.text << '"';
}

TEST(LaunchValues, DurationsReadBackAsWritten) {
    // Only texts already in the formatter's own form can round-trip: one space between units, zero
    // units left out.
    for (const char* text : {"0s", "0.5s", "8s", "10m", "1h 30m", "9h 6m 7.5s", "2d 1s"}) {
        const std::optional<std::uint64_t> halfSeconds = ParseDuration(text);
        ASSERT_TRUE(halfSeconds) << text;
        EXPECT_EQ(FormatDuration(*halfSeconds), text);
    }
}

TEST(LaunchValues, ChannelLists) {
    const struct {
        const char* text;
        // Bit n stands for channel n, so "0,1,3" is 1 + 2 + 8 = 0x0B.
        std::optional<std::uint8_t> bits;
    } cases[] = {
        {"0", 0x01},         {"0,1,3", 0x0B},       {"0-3", 0x0F},         {"1-2, 0", 0x07},
        {"", std::nullopt},  {"4", std::nullopt},   {"2-1", std::nullopt}, {"0,", std::nullopt},
        {"a", std::nullopt}, {"0;1", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseChannelList(c.text), c.bits) << '"' << c.text << '"';
    EXPECT_EQ(FormatChannelList(0x0B), "0, 1, 3");
    EXPECT_EQ(FormatChannelList(0), "none");
}

}  // namespace
}  // namespace vs::cli
