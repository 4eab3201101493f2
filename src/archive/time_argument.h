// A point in time typed by a person, for choosing the samples of a range or a launch's start:
// ISO 8601 as the export writes it ("2024-05-01T13:05:00.5+02:00"), or shorter. Without an
// offset the time is local time of the process's zone, the rule the logger's clock follows;
// a date alone is its midnight; "Z" is UTC. A local time that the zone's clocks skipped when
// they went forward does not exist and is refused; one they showed twice when they went back
// is refused too unless its offset says which of the two is meant.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vs {

struct TimeArgument {
    std::optional<double> seconds;  // of the calendar-time scale, with a given fraction
    std::string problem;            // when there are none: why, in words that quote the text
};

TimeArgument ReadTimeArgument(std::string_view text);

// The two ends of a range of samples; an empty text leaves its end open.
struct TimeRange {
    std::optional<double> from;
    std::optional<double> to;
    std::string problem;  // the first end that is no time, or a start after the end
};

// `fromName` and `toName` are how the caller's user knows the two ends ("--from"), for the
// problem's words. The ends may be equal.
TimeRange ReadTimeRange(std::string_view from, std::string_view to, std::string_view fromName,
                        std::string_view toName);

}  // namespace vs
