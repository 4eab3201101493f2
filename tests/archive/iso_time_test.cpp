// ISO times whose per-minute shortcut must not carry an offset across a daylight-saving change.
#include <gtest/gtest.h>

#include <ctime>

#include "archive/iso_time.h"
#include "archive/list_time.h"
#include "core/time_zone.h"
#include "support/image_fixtures.h"

namespace vs::test {
namespace {

TEST(IsoTime, CarriesTheOffsetOfEachInstantAcrossADaylightSavingChange) {
    // US Eastern rules without the time-zone database: in 1999 summer time began on
    // 4 April at 02:00 EST, 07:00 UTC.
    ScopedTimeZone zone("EST5EDT,M4.1.0,M10.5.0");
    std::tm change{};
    change.tm_year = 99;
    change.tm_mon = 3;
    change.tm_mday = 4;
    change.tm_hour = 7;
    const std::time_t utcChange = ::timegm(&change);

    EXPECT_EQ(FormatIsoTime(utcChange - 1, 1), "1999-04-04T01:59:59.5-05:00");
    EXPECT_EQ(FormatIsoTime(utcChange, 0), "1999-04-04T03:00:00-04:00");

    // One formatter over samples 7 s apart, as an export runs it, against one-off texts.
    IsoTimeFormatter formatter;
    for (std::time_t t = utcChange - 300; t < utcChange + 300; t += 7) {
        std::string text;
        formatter.Append(t, 0, text);
        ASSERT_EQ(text, FormatIsoTime(t, 0)) << t - utcChange;
    }
}

// The same instant in UTC, and instants whose year has no four digits, which every form shows
// as "out of range" rather than as a year of five or six digits.
TEST(IsoTime, UtcFormAndTimesOutOfRange) {
    ScopedTimeZone zone("XST-1");
    const struct {
        std::time_t time;
        const char* local;
        const char* utc;
        const char* list;
    } cases[] = {
        {915532800, "1999-01-05T11:40:00+01:00", "1999-01-05T10:40:00Z", "01/05/99 11:40:00"},
        {253402297199, "9999-12-31T23:59:59+01:00", "9999-12-31T22:59:59Z", "12/31/99 23:59:59"},
        {253402300800, "out of range", "out of range", "out of range"},
        {100000000000000, "out of range", "out of range", "out of range"},
        {-62167222801, "out of range", "out of range", "out of range"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatIsoTime(c.time, 0), c.local) << c.time;
        EXPECT_EQ(FormatIsoTime(c.time, 0, TimeBase::kUtc), c.utc) << c.time;
        EXPECT_EQ(FormatListTime(c.time, 0), c.list) << c.time;
    }
    IsoTimeFormatter formatter(TimeBase::kUtc);
    std::string text;
    formatter.Append(915532800, 1, text);
    formatter.Append(915532801, 0, text);
    EXPECT_EQ(text, "1999-01-05T10:40:00.5Z1999-01-05T10:40:01Z");
}

}  // namespace
}  // namespace vs::test
