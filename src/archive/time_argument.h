// A point in time typed by a person, for choosing the samples of a range: ISO 8601 as the
// export writes it ("2024-05-01T13:05:00.5+02:00"), or shorter. Without an offset the time is
// local time of this machine, the rule the logger's clock follows; a date alone is its
// midnight; "Z" is UTC.
#pragma once

#include <optional>
#include <string_view>

namespace vs {

// Seconds of the calendar-time scale, with a fraction when one was given; none for a text
// that is not such a time.
std::optional<double> ParseTimeArgument(std::string_view text);

}  // namespace vs
