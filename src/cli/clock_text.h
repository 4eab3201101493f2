// A time as `live` and `launch` show it to a person: "2026-12-18 19:02:33", local time in the
// process's zone (--tz).
#pragma once

#include <ctime>
#include <string>

namespace vs::cli {

std::string ClockText(std::time_t time);

}  // namespace vs::cli
