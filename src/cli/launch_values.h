// The text forms of what `launch` takes and shows: durations ("90", "1.5s", "10m", "1h30m",
// "2d") and channel lists ("0,1,3", "0-2"). Start times are read as every command reads a time
// (workflow/time_argument.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vs::cli {

// Half-seconds of a duration: numbers with the units d, h, m and s (seconds when no unit is
// given), largest first, each used once; only the seconds may have a fraction, and it must be
// a whole number of half-seconds. Nothing for any other text.
std::optional<std::uint64_t> ParseDuration(const std::string& text);

// "1h 30m", "8s", "1.5s", "0s".
std::string FormatDuration(std::uint64_t halfSeconds);

// The channels 0 to 3 of a list of numbers and ranges ("0,2-3") as bits (bit i: channel i);
// nothing for an empty list, another channel or another form.
std::optional<std::uint8_t> ParseChannelList(const std::string& text);

// "0, 1, 3", or "none".
std::string FormatChannelList(std::uint8_t bits);

}  // namespace vs::cli
