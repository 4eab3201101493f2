// Round ticks of a time axis: the step each span gets, the date and zone marks, and the
// clock changes that skip or repeat an hour or a midnight.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "archive/time_ticks.h"
#include "core/time_zone.h"

namespace vs::test {
namespace {

// Seconds of a UTC wall time.
double Utc(int year, int month, int day, int hour = 0, int minute = 0) {
    // Zeroed first, so the seconds and the fields not set below are 0. tm counts years from 1900
    // and months from 0: July 1998 becomes 98 and 6.
    std::tm civil{};
    civil.tm_year = year - 1900;
    civil.tm_mon = month - 1;
    civil.tm_mday = day;
    civil.tm_hour = hour;
    civil.tm_min = minute;
    // timegm reads the fields as UTC whatever zone the process is in, where mktime would apply the
    // local one.
    return static_cast<double>(::timegm(&civil));
}

// "text", "text date", "text [zone]" or "text date [zone]" for each tick.
std::vector<std::string> Labels(const std::vector<TimeTick>& ticks) {
    std::vector<std::string> labels;
    for (const TimeTick& tick : ticks) {
        std::string label = tick.text;
        // For steps of a day or more the text is itself the date, so the expected labels show no
        // second one.
        if (!tick.date.empty())
            label += " " + tick.date;
        // The expected labels carry a zone only at the first tick after a clock change, which
        // tells the second 02:00 of an autumn night from the first.
        if (!tick.zone.empty())
            label += " [" + tick.zone + "]";
        labels.push_back(label);
    }
    return labels;
}

TEST(TimeTicks, RoundTimesOfTheZoneWithDatesAndClockChanges) {
    const struct {
        const char* name;
        const char* zone;  // nullptr: UTC
        // Both limits are UTC instants even when the labels are local. In Kathmandu 00:10 UTC is
        // 05:55, so the first whole hour is 06:00, at 00:15 UTC.
        double from;
        double to;
        // An upper limit, not a target: three hours in Kathmandu with room for 4 get hourly ticks,
        // as half hours from 06:00 to 08:30 would make 6.
        int maxTicks;
        // In the Berlin spring case 01:30 is followed by 03:00, half an hour later in real time.
        // In Santiago the clocks skip midnight on 11 September, so that day's tick already carries
        // the new offset, -03.
        std::vector<std::string> labels;
    } cases[] = {
        {"ten minutes within an hour",
         nullptr,
         Utc(1998, 7, 4, 13, 3),
         Utc(1998, 7, 4, 13, 58),
         7,
         {"13:10 1998-07-04", "13:20", "13:30", "13:40", "13:50"}},
        {"seconds",
         nullptr,
         Utc(1998, 7, 4, 13, 3) + 1.5,
         Utc(1998, 7, 4, 13, 3) + 58,
         5,
         {"13:03:15 1998-07-04", "13:03:30", "13:03:45"}},
        {"six hours across midnight carry the new date",
         "Europe/Berlin",
         Utc(1998, 7, 4, 8),
         Utc(1998, 7, 5, 8),
         5,
         {"12:00 1998-07-04", "18:00", "00:00 1998-07-05", "06:00"}},
        {"an offset of 5:45 keeps the hours whole",
         "Asia/Kathmandu",
         Utc(2024, 5, 1, 0, 10),
         Utc(2024, 5, 1, 3, 10),
         4,
         {"06:00 2024-05-01", "07:00", "08:00"}},
        {"the hour skipped in spring has no tick",
         "Europe/Berlin",
         Utc(2024, 3, 31, 0),
         Utc(2024, 3, 31, 1, 40),
         5,
         {"01:00 2024-03-31", "01:30", "03:00 [CEST]", "03:30"}},
        {"the hour repeated in autumn has its ticks twice",
         "Europe/Berlin",
         Utc(2024, 10, 26, 23, 30),
         Utc(2024, 10, 27, 2),
         8,
         {"01:30 2024-10-27", "02:00", "02:30", "02:00 [CET]", "02:30", "03:00"}},
        {"summer time of Dublin, whose winter is its daylight-saving time",
         "Europe/Dublin",
         Utc(2024, 3, 31, 0),
         Utc(2024, 3, 31, 2),
         6,
         {"00:00 2024-03-31", "00:30", "02:00 [IST]", "02:30", "03:00"}},
        {"days stay on local midnight across the change",
         "Europe/Berlin",
         Utc(2024, 3, 29, 12),
         Utc(2024, 4, 2, 12),
         6,
         {"2024-03-30", "2024-03-31", "2024-04-01 [CEST]", "2024-04-02"}},
        {"a skipped midnight ticks at the first instant of the day",
         "America/Santiago",
         Utc(2022, 9, 9, 12),
         Utc(2022, 9, 12, 12),
         5,
         {"2022-09-10", "2022-09-11 [-03]", "2022-09-12"}},
        {"weeks start on Monday",
         nullptr,
         Utc(2024, 4, 30),
         Utc(2024, 5, 31),
         6,
         {"2024-05-06", "2024-05-13", "2024-05-20", "2024-05-27"}},
        {"months",
         nullptr,
         Utc(2023, 11, 15),
         Utc(2024, 4, 10),
         6,
         {"2023-12", "2024-01", "2024-02", "2024-03", "2024-04"}},
        {"quarters",
         nullptr,
         Utc(2023, 11, 15),
         Utc(2024, 11, 10),
         6,
         {"2024-01", "2024-04", "2024-07", "2024-10"}},
        {"years",
         nullptr,
         Utc(1990, 3, 1),
         Utc(2001, 3, 1),
         7,
         {"1992", "1994", "1996", "1998", "2000"}},
    };
    for (const auto& c : cases) {
        // Declared outside the if so that the zone lasts until TimeTicks has run. It stays empty
        // for UTC cases.
        std::optional<ScopedTimeZone> zone;
        if (c.zone != nullptr)
            zone.emplace(c.zone);
        const TimeBase base = c.zone != nullptr ? TimeBase::kLocal : TimeBase::kUtc;
        // Whole lists are compared, so a missing, extra or reordered tick fails, as does a
        // misplaced date or zone mark.
        EXPECT_EQ(Labels(TimeTicks(c.from, c.to, c.maxTicks, base)), c.labels) << c.name;
    }
}

// Across spans from seconds to decades: never more ticks than asked for, never fewer than a
// quarter of them, and in UTC evenly spaced.
TEST(TimeTicks, FillTheAxisWithEvenSteps) {
    // The 6 seconds keep the start off round minutes, so that ticks have to be aligned to the
    // clock and not to the start.
    const double start = Utc(2001, 2, 3, 4, 5) + 6;
    // Growing by 1.37 each time gives 65 spans, from 3 seconds to just under 60 years.
    for (double span = 3; span < 60 * 365.25 * 86400; span *= 1.37) {
        for (const int maxTicks : {2, 5, 11}) {
            const std::vector<TimeTick> ticks =
                TimeTicks(start, start + span, maxTicks, TimeBase::kUtc);
            ASSERT_LE(static_cast<int>(ticks.size()), maxTicks) << span;
            // Integer division makes the lower bounds 0, 1 and 2 for limits of 2, 5 and 11, so an
            // axis with room for only two ticks may have none.
            ASSERT_GE(static_cast<int>(ticks.size()), maxTicks / 4) << span;
            for (const TimeTick& tick : ticks)
                ASSERT_TRUE(tick.at >= start && tick.at <= start + span) << span;
            // Comparing gaps takes at least three ticks. Longer spans are left out because months,
            // at 28 to 31 days, and years are not evenly spaced in seconds.
            if (ticks.size() >= 3 && span < 28 * 86400) {
                for (std::size_t k = 2; k < ticks.size(); ++k)
                    ASSERT_EQ(ticks[k].at - ticks[k - 1].at, ticks[1].at - ticks[0].at) << span;
            }
        }
    }
    // A range that ends before it starts gives no ticks, and neither does an hour some 30 million
    // years ahead, although its ends are in order.
    EXPECT_TRUE(TimeTicks(start, start - 1, 5, TimeBase::kUtc).empty());
    EXPECT_TRUE(TimeTicks(1e15, 1e15 + 3600, 5, TimeBase::kUtc).empty());
}

}  // namespace
}  // namespace vs::test
