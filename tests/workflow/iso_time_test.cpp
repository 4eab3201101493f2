// ISO times whose per-minute shortcut must not carry an offset across a daylight-saving change.
#include <gtest/gtest.h>

#include <ctime>

#include "support/image_fixtures.h"
#include "workflow/iso_time.h"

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

}  // namespace
}  // namespace vs::test
