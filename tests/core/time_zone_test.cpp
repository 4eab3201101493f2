#include "core/time_zone.h"

#include <gtest/gtest.h>

#include <ctime>

namespace vs {
namespace {

// Only names inside the time-zone database count: the C library would take any other text,
// an unknown name included, for UTC without a word.
TEST(IsKnownTimeZone, AcceptsNamesOfTheDatabaseOnly) {
    const struct {
        const char* name;
        bool known;
    } cases[] = {
        {"Europe/Berlin", true},
        {"Australia/Adelaide", true},
        {"UTC", true},
        {"Europe/Berln", false},
        {"", false},
        {"Europe/", false},
        {"../../etc/passwd", false},
        {"/usr/share/zoneinfo/UTC", false},
        {"Europe/../UTC", false},
        {"CET-1CEST", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsKnownTimeZone(c.name), c.known) << c.name;
}

TEST(ScopedTimeZone, SetsTheZoneForItsLifetimeAndRestoresTheOldOne) {
    const std::time_t noon = 12 * 3600;
    ScopedTimeZone outer("UTC");
    {
        ScopedTimeZone inner("XST-1");
        std::tm local{};
        ::localtime_r(&noon, &local);
        EXPECT_EQ(local.tm_hour, 13);
    }
    std::tm local{};
    ::localtime_r(&noon, &local);
    EXPECT_EQ(local.tm_hour, 12);
}

}  // namespace
}  // namespace vs
