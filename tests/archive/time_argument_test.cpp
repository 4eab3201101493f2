// The forms a time argument takes, local times that the zone's clocks skipped or showed
// twice, and ranges of two times.
#include "archive/time_argument.h"

#include <gtest/gtest.h>

#include <string>

#include "core/time_zone.h"

namespace vs {
namespace {

// A POSIX zone rule counts its offset westwards, so CET-1 means UTC+1. Summer time starts on the
// last Sunday in March at the default 02:00 and ends on the last Sunday in October at 03:00 summer
// time.
constexpr const char* kBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";

TEST(TimeArgument, AcceptsTheExportsFormAndShorterOnes) {
    const ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    const double may1 = 1714514400;  // 2024-05-01T00:00:00+02:00
    const struct {
        const char* text;
        // Worked out from may1, which is 22:00 UTC on 30 April. Midnight at -01:30 is 01:30 UTC,
        // 3.5 hours later, hence 2 * 3600 + 5400.
        double seconds;
    } good[] = {{"2024-05-01", may1},
                {"2024-05-01T13:05", may1 + 13 * 3600 + 300},
                {"2024-05-01 13:05:07", may1 + 13 * 3600 + 307},
                {"2024-05-01T13:05:07.5+02:00", may1 + 13 * 3600 + 307.5},
                {"2024-04-30T22:00:00Z", may1},
                {"2024-05-01T00:00:00-0130", may1 + 2 * 3600 + 5400},
                {"2024-01-01T00:00", 1704063600}};  // standard time in winter
    for (const auto& c : good) {
        const auto parsed = ReadTimeArgument(c.text).seconds;
        // Ends the test on failure, because the next line dereferences the optional.
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(*parsed, c.seconds) << c.text;
    }
    // The empty text is refused here, although ReadTimeRange takes it as an open end. An hour
    // needs its minutes, and a decimal point needs digits after it.
    for (const char* bad :
         {"", "yesterday", "2024-5-1", "2024-04-31", "2024-05-01T25:00", "2024-05-01T13",
          "2024-05-01T13:05:07.", "2024-05-01 trailing", "2024-05-01T13:05+2"}) {
        EXPECT_FALSE(ReadTimeArgument(bad).seconds.has_value()) << bad;
    }
}

// Each case names its zone: the negative daylight saving of Irish data and a southern
// spring have the same rules to follow as a plain northern one.
TEST(TimeArgument, ClockChangesAreRefusedWithTheirReason) {
    const struct {
        const char* zone;
        const char* text;
        // Zero marks a refusal, so the epoch itself cannot be an expected time. The repeated 02:30
        // in Berlin shows what an offset settles: +02:00 gives 1729989000 and +01:00 gives
        // 1729992600, an hour later.
        double seconds;       // 0: refused
        const char* problem;  // words the refusal must hold
    } cases[] = {
        {kBerlin, "2024-03-31T02:30", 0,
         "does not exist in CET-1CEST,M3.5.0,M10.5.0/3: the clocks went forward from 02:00 to "
         "03:00"},
        {kBerlin, "2024-03-31T03:00", 1711846800, ""},
        {kBerlin, "2024-10-27T02:30", 0,
         "happened twice in CET-1CEST,M3.5.0,M10.5.0/3 (the clocks went back from 03:00 to "
         "02:00): add its offset, +02:00 for the first or +01:00 for the second"},
        {kBerlin, "2024-10-27T02:30+02:00", 1729989000, ""},
        {kBerlin, "2024-10-27T02:30+01:00", 1729992600, ""},
        {kBerlin, "2024-10-27T03:30", 1729996200, ""},
        {"Europe/Dublin", "2024-03-31T01:30", 0, "the clocks went forward from 01:00 to 02:00"},
        {"Europe/Dublin", "2024-10-27T01:30", 0, "+01:00 for the first or +00:00 for the second"},
        {"Europe/Dublin", "2024-10-27T02:30", 1729996200, ""},
        {"Australia/Adelaide", "2024-10-06T02:15", 0, "from 02:00 to 03:00"},
        {"Australia/Adelaide", "2024-04-07T02:15", 0, "+10:30 for the first or +09:30"},
    };
    for (const auto& c : cases) {
        // ReadTimeArgument is given only the text, so the case's zone has to be in place before
        // the call.
        const ScopedTimeZone zone(c.zone);
        const TimeArgument got = ReadTimeArgument(c.text);
        SCOPED_TRACE(std::string(c.zone) + " " + c.text + ": " + got.problem);
        if (c.seconds == 0) {
            EXPECT_FALSE(got.seconds.has_value());
            // A refusal must quote the argument as typed, besides giving the reason.
            EXPECT_NE(got.problem.find(c.text), std::string::npos);
            EXPECT_NE(got.problem.find(c.problem), std::string::npos);
        } else {
            ASSERT_TRUE(got.seconds.has_value());
            EXPECT_EQ(*got.seconds, c.seconds);
            EXPECT_TRUE(got.problem.empty());
        }
    }
}

// The ends are compared as instants, not as text: 12:00Z is 14:00 at +02:00 and so comes after
// 13:00+02:00. Equal ends pass.
TEST(TimeRange, EndsAreReadInTurnAndTheStartMayNotFollowTheEnd) {
    const ScopedTimeZone zone(kBerlin);
    const struct {
        const char* from;
        const char* to;
        const char* problem;
    } cases[] = {
        {"", "", ""},
        {"2024-05-01", "", ""},
        {"", "2024-05-01", ""},
        {"2024-05-01T12:00", "2024-05-01T12:00", ""},
        {"2024-05-02", "2024-05-01", "--from 2024-05-02 is after --to 2024-05-01"},
        {"2024-05-01T12:00Z", "2024-05-01T13:00+02:00",
         "--from 2024-05-01T12:00Z is after --to 2024-05-01T13:00+02:00"},
        {"someday", "2024-05-01", "--from: someday is not a time"},
        {"2024-05-01", "2024-03-31T02:30", "--to: 2024-03-31T02:30 does not exist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " .. " + c.to);
        const TimeRange range = ReadTimeRange(c.from, c.to, "--from", "--to");
        // Only the start of the message is compared, so a case may leave out the details that
        // follow.
        EXPECT_EQ(range.problem.substr(0, std::string(c.problem).size()), c.problem);
        // Needed because an empty expectation cuts the message to nothing above and would match
        // any problem.
        EXPECT_EQ(range.problem.empty(), std::string(c.problem).empty());
        if (range.problem.empty()) {
            // An end holds a value exactly when its text is not empty, so an open end stays
            // distinct from a time.
            EXPECT_EQ(range.from.has_value(), *c.from != '\0');
            EXPECT_EQ(range.to.has_value(), *c.to != '\0');
        }
    }
}

}  // namespace
}  // namespace vs
