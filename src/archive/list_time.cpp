/*
 * Formats one sample time for the archive list, using CivilTime for the conversion and the range
 * check.
 */
#include "archive/list_time.h"

#include <cstdio>

namespace vs {

std::string FormatListTime(std::time_t time, std::uint8_t halfSecond, TimeBase base) {
    std::tm local{};
    if (!CivilTime(time, base, local))
        return kOutOfRangeTime;
    int year = local.tm_year;
    // Years count from 1900: 99 stays 99, 100 becomes 00 and 124 becomes 24.
    while (year > 99)
        year -= 100;
    char text[80];
    std::snprintf(text, sizeof text, "%02d/%02d/%02d %02d:%02d:%02d", local.tm_mon + 1,
                  local.tm_mday, year, local.tm_hour, local.tm_min, local.tm_sec);
    std::string result = text;
    if (halfSecond != 0)
        result += ".5";
    return result;
}

}  // namespace vs
