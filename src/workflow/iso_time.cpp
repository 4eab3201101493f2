/*
 * Turns times into ISO 8601 text, reusing the converted minute and offset as long as successive
 * times stay within the same sixty seconds.
 */
#include "workflow/iso_time.h"

#include <cstdio>

namespace vs {

void IsoTimeFormatter::Append(std::time_t time, std::uint8_t halfSecond, std::string& out) {
    // With minute_ at 120, times 120 to 179 reuse the cached text; an earlier or later one
    // converts again, so times may come in any order.
    if (minute_ < 0 || time < minute_ || time - minute_ >= 60) {
        std::tm local{};
        localtime_r(&time, &local);
        minute_ = time - local.tm_sec;
        char buffer[48];
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:", local.tm_year + 1900,
                      local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min);
        prefix_ = buffer;
        // Seconds east of UTC, split without the sign: -12600 gives 12600 / 3600 = 3 and 210 % 60
        // = 30, hence "-03:30".
        const long offset = local.tm_gmtoff;
        const long magnitude = offset < 0 ? -offset : offset;
        std::snprintf(buffer, sizeof buffer, "%c%02ld:%02ld", offset < 0 ? '-' : '+',
                      magnitude / 3600, magnitude / 60 % 60);
        offset_ = buffer;
    }
    const auto second = static_cast<unsigned>(time - minute_);
    out += prefix_;
    out += static_cast<char>('0' + second / 10);
    out += static_cast<char>('0' + second % 10);
    if (halfSecond != 0)
        out += ".5";
    out += offset_;
}

std::string FormatIsoTime(std::time_t time, std::uint8_t halfSecond) {
    std::string text;
    IsoTimeFormatter().Append(time, halfSecond, text);
    return text;
}

std::string SampleIsoTime(const LoggerImage& image, std::uint32_t index) {
    std::time_t time = 0;
    std::uint8_t half = 0;
    image.SampleTime(index, time, half);
    return FormatIsoTime(time, half);
}

}  // namespace vs
