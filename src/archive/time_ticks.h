// The ticks of a time axis: round wall-clock times of the zone the axis shows (every 1, 2, 5,
// 10, 15 or 30 seconds or minutes, 1, 2, 3, 6 or 12 hours, days, weeks, months or years, as
// the span asks), with the date where it changes and the zone's abbreviation where the clock
// changes with daylight saving. Drawn on screen by the viewer and in printed reports, so no
// toolkit here: local time is the C library's, in the process's zone (core/time_zone.h).
//
// The ticks are instants, so across a clock change they stay where the clock's round times
// fell: the hour that is skipped in spring has no tick (the first instant after it gets one,
// labelled with its own time), the hour that repeats in autumn has its ticks twice.
#pragma once

#include <string>
#include <vector>

#include "archive/iso_time.h"

namespace vs {

struct TimeTick {
    double at = 0;     // seconds of the calendar-time scale
    std::string text;  // "14:30", "14:30:15"; "1998-07-04", "1998-07" or "1998" for long steps
    // "1998-07-04" on the first tick and wherever the date differs from the tick before;
    // empty for steps of a day and more, whose text is the date.
    std::string date;
    // The zone's abbreviation ("CEST") where it differs from the tick before; empty in UTC
    // and on the first tick.
    std::string zone;
};

// The round times from `from` to `to`, both included, no more than `maxTicks` of them (at
// least 2) and as many as that allows. Empty when the span is empty or outside the years the
// calendar can show.
std::vector<TimeTick> TimeTicks(double from, double to, int maxTicks,
                                TimeBase base = TimeBase::kLocal);

}  // namespace vs
