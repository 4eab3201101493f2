// Times for exports and reports in ISO 8601: the local time with its offset from UTC,
// "1999-01-05T10:40:00.5+01:00", or the same instant in UTC, "1999-01-05T09:40:00.5Z"; ".5"
// on a half second. Local time is the C library's, in the process's time zone (see
// core/time_zone.h for reading an archive in the zone its logger was launched in).
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "image/logger_image.h"

namespace vs {

enum class TimeBase { kLocal, kUtc };

// A time that has no four-digit year in the chosen base is shown as this text instead.
inline constexpr const char* kOutOfRangeTime = "out of range";

// The wall-clock time of `time` in the base; false (and `civil` untouched) when the year
// would not have four digits.
bool CivilTime(std::time_t time, TimeBase base, std::tm& civil);

std::string FormatIsoTime(std::time_t time, std::uint8_t halfSecond,
                          TimeBase base = TimeBase::kLocal);
// A time of seconds of the calendar-time scale, as ArchiveSeries keeps them (".5" on a half
// second; a finer fraction is dropped).
std::string FormatIsoSeconds(double seconds, TimeBase base = TimeBase::kLocal);

// The time of sample `index` of an archive, in that form.
std::string SampleIsoTime(const LoggerImage& image, std::uint32_t index,
                          TimeBase base = TimeBase::kLocal);

// Formats many times in a row. Consecutive samples mostly share their minute, and the local
// time conversion is the costly part of an export, so it runs once per minute of samples.
class IsoTimeFormatter {
public:
    explicit IsoTimeFormatter(TimeBase base = TimeBase::kLocal) : base_(base) {}
    // Appends the text of `time` to `out`.
    void Append(std::time_t time, std::uint8_t halfSecond, std::string& out);

private:
    TimeBase base_;
    bool inRange_ = true;
    std::time_t minute_ = -1;  // start of the minute `prefix_` and `offset_` belong to
    std::string prefix_;       // "YYYY-MM-DDTHH:MM:"
    std::string offset_;       // "+HH:MM" or "Z"
};

}  // namespace vs
