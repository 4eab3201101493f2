// A sample time as the archive list shows it: month/day/two-digit year and the time of day.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "archive/iso_time.h"

namespace vs {

// "%02d/%02d/%02d %02d:%02d:%02d" in local time (or UTC), with ".5" on a half second;
// "out of range" for a time without a four-digit year.
std::string FormatListTime(std::time_t time, std::uint8_t halfSecond,
                           TimeBase base = TimeBase::kLocal);

}  // namespace vs
