// Times for exports and reports in ISO 8601: the local time with its offset from UTC,
// "1999-01-05T10:40:00.5+01:00", ".5" on a half second.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "image/logger_image.h"

namespace vs {

std::string FormatIsoTime(std::time_t time, std::uint8_t halfSecond);
// The time of sample `index` of an archive, in that form.
std::string SampleIsoTime(const LoggerImage& image, std::uint32_t index);

// Formats many times in a row. Consecutive samples mostly share their minute, and the local
// time conversion is the costly part of an export, so it runs once per minute of samples.
class IsoTimeFormatter {
public:
    // Appends the text of `time` to `out`.
    void Append(std::time_t time, std::uint8_t halfSecond, std::string& out);

private:
    std::time_t minute_ = -1;  // start of the minute `prefix_` and `offset_` belong to
    std::string prefix_;       // "YYYY-MM-DDTHH:MM:"
    std::string offset_;       // "+HH:MM"
};

}  // namespace vs
