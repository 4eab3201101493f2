#include "core/time_zone.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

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

// A TZ that the C library would silently read as UTC is reported; every form it does take,
// a database name, a zone file's path and a POSIX rule, is not.
TEST(TimeZoneVariableProblem, NamesOnlyValuesThatMeanNoZone) {
    const struct {
        const char* tz;
        bool known;
    } cases[] = {
        {"", true},
        {"Europe/Dublin", true},
        {":Europe/Dublin", true},
        {"/usr/share/zoneinfo/UTC", true},
        {"UTC0", true},
        {"EST5EDT", true},
        {"CET-1CEST,M3.5.0,M10.5.0/3", true},
        {"IST-1GMT0,M10.5.0,M3.5.0/1", true},
        {"<+0530>-5:30", true},
        {"AEST-10AEDT,J60/2,300", true},
        {"Europe/Dublni", false},
        {"Nowhere", false},
        {"XST", false},
        {"CET-1CEST,M3.5.0", false},
        {"CET-1CEST,M13.5.0,M10.5.0", false},
        {"/etc/hostname", false},
        {"Bad\x1b[2J", false},
    };
    for (const auto& c : cases) {
        const ScopedTimeZone zone(c.tz);
        const std::string problem = TimeZoneVariableProblem();
        EXPECT_EQ(problem.empty(), c.known) << c.tz << ": " << problem;
        if (!c.known) {
            EXPECT_EQ(problem.find('\x1b'), std::string::npos);
            EXPECT_NE(problem.find("TZ: unknown time zone '"), std::string::npos) << problem;
        }
    }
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
