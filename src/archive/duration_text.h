// Durations as people type and read them: "90", "1.5s", "15m", "1h30m", "2d"; shown as
// "1h 30m", "8s", "1.5s". A limit's minimum excursion length and the time figures of a report
// are written this way.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vs {

// Half-seconds of a duration: numbers with the units d, h, m and s (seconds when no unit is
// given), largest first, each used once; only the seconds may have a fraction, and it must be
// a whole number of half-seconds. Nothing for any other text.
std::optional<std::uint64_t> ParseDuration(const std::string& text);

// "1h 30m", "8s", "1.5s", "0s".
std::string FormatDuration(std::uint64_t halfSeconds);

// A duration of seconds as FormatDuration shows it, to the nearest half-second.
std::string FormatSeconds(double seconds);

}  // namespace vs
