#include "archive/time_argument.h"

#include <gtest/gtest.h>

#include "core/time_zone.h"

namespace vs {
namespace {

TEST(TimeArgument, AcceptsTheExportsFormAndShorterOnes) {
    const ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    const double may1 = 1714514400;  // 2024-05-01T00:00:00+02:00
    const struct {
        const char* text;
        double seconds;
    } good[] = {{"2024-05-01", may1},
                {"2024-05-01T13:05", may1 + 13 * 3600 + 300},
                {"2024-05-01 13:05:07", may1 + 13 * 3600 + 307},
                {"2024-05-01T13:05:07.5+02:00", may1 + 13 * 3600 + 307.5},
                {"2024-04-30T22:00:00Z", may1},
                {"2024-05-01T00:00:00-0130", may1 + 2 * 3600 + 5400},
                {"2024-01-01T00:00", 1704063600}};  // standard time in winter
    for (const auto& c : good) {
        const auto parsed = ParseTimeArgument(c.text);
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(*parsed, c.seconds) << c.text;
    }
    for (const char* bad :
         {"", "yesterday", "2024-5-1", "2024-04-31", "2024-05-01T25:00", "2024-05-01T13",
          "2024-05-01T13:05:07.", "2024-05-01 trailing", "2024-05-01T13:05+2"}) {
        EXPECT_FALSE(ParseTimeArgument(bad).has_value()) << bad;
    }
}

}  // namespace
}  // namespace vs
