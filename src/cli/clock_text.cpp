#include "cli/clock_text.h"

#include <cstdio>

#include "archive/iso_time.h"

namespace vs::cli {

std::string ClockText(std::time_t time) {
    std::tm civil{};
    if (!CivilTime(time, TimeBase::kLocal, civil))
        return kOutOfRangeTime;
    char text[72];  // room for any int in every field, so nothing is ever cut
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", civil.tm_year + 1900,
                  civil.tm_mon + 1, civil.tm_mday, civil.tm_hour, civil.tm_min, civil.tm_sec);
    return text;
}

}  // namespace vs::cli
