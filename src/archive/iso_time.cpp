/*
 * Turns calendar times into ISO 8601 text, in local time or UTC. The text is built in
 * IsoTimeFormatter::Append, which keeps the part up to the minute and the offset from its last
 * conversion and writes only the seconds anew while times stay inside that minute. The free
 * functions make a formatter for a single call.
 */
#include "archive/iso_time.h"

#include <cmath>
#include <cstdio>

namespace vs {

bool CivilTime(std::time_t time, TimeBase base, std::tm& civil) {
    std::tm converted{};
    const bool ok = base == TimeBase::kUtc ? ::gmtime_r(&time, &converted) != nullptr
                                           : ::localtime_r(&time, &converted) != nullptr;
    // tm_year counts from 1900, so years 0 to 9999 pass.
    if (!ok || converted.tm_year < -1900 || converted.tm_year > 9999 - 1900)
        return false;
    civil = converted;
    return true;
}

void IsoTimeFormatter::Append(std::time_t time, std::uint8_t halfSecond, std::string& out) {
    // A negative `minute_` means nothing is kept. With 120 kept, 179 reuses the text, while 180 or
    // 119 converts again.
    if (minute_ < 0 || time < minute_ || time - minute_ >= 60) {
        std::tm civil{};
        inRange_ = CivilTime(time, base_, civil);
        // An instant out of range is formatted anew each time; no export ever meets many.
        minute_ = inRange_ ? time - civil.tm_sec : -1;
        if (inRange_) {
            char buffer[48];
            std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:", civil.tm_year + 1900,
                          civil.tm_mon + 1, civil.tm_mday, civil.tm_hour, civil.tm_min);
            prefix_ = buffer;
            const long offset = civil.tm_gmtoff;
            // The sign is written once, so the parts must be positive: -12600 gives "-03:30".
            const long magnitude = offset < 0 ? -offset : offset;
            std::snprintf(buffer, sizeof buffer, "%c%02ld:%02ld", offset < 0 ? '-' : '+',
                          magnitude / 3600, magnitude / 60 % 60);
            offset_ = base_ == TimeBase::kUtc ? "Z" : buffer;
        }
    }
    if (!inRange_) {
        out += kOutOfRangeTime;
        return;
    }
    const auto second = static_cast<unsigned>(time - minute_);
    out += prefix_;
    out += static_cast<char>('0' + second / 10);
    out += static_cast<char>('0' + second % 10);
    if (halfSecond != 0)
        out += ".5";
    out += offset_;
}

std::string FormatIsoTime(std::time_t time, std::uint8_t halfSecond, TimeBase base) {
    std::string text;
    IsoTimeFormatter(base).Append(time, halfSecond, text);
    return text;
}

std::string FormatIsoSeconds(double seconds, TimeBase base) {
    // Rounding down keeps the fraction positive before 1970 too: -0.5 becomes second -1 with a
    // half.
    const double whole = std::floor(seconds);
    return FormatIsoTime(static_cast<std::time_t>(whole), seconds - whole >= 0.5 ? 1 : 0, base);
}

std::string SampleIsoTime(const LoggerImage& image, std::uint32_t index, TimeBase base) {
    std::time_t time = 0;
    std::uint8_t half = 0;
    image.SampleTime(index, time, half);
    return FormatIsoTime(time, half, base);
}

}  // namespace vs
