// An archive in engineering units, for people and for other programs: the description of an
// archive (what `vaultscan info` shows, as JSON), and every sample with every measurement as
// CSV or JSON. Times are ISO 8601 in local time with the offset from UTC; values are written
// as "%g", the form the logger's own software shows them in.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "image/logger_image.h"

namespace vs {

// The unit as it is shown: the catalogue writes "*" for the degree sign ("*C" is "°C").
std::string DisplayUnit(std::string_view unit);

// Texts from the logger (logger text, description, a layout block's own names) are 8-bit.
// Valid UTF-8 is kept as it is; any other text is taken as Latin-1.
std::string TextToUtf8(std::string_view text);

// "1999-01-05T10:40:00.5+01:00": the local time with its offset, ".5" on a half second.
std::string FormatIsoTime(std::time_t time, std::uint8_t halfSecond);
// The time of sample `index` of an archive, in that form.
std::string SampleIsoTime(const LoggerImage& image, std::uint32_t index);

// Appends the value as printf's "%g" writes it.
void AppendValueText(float value, std::string& out);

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

// One column name per measurement in measurement order, "Temperature (°C)". Names are
// unique within the archive: measurements that would share a name get their input channels
// added ("Temperature (°F) [ch 0]", "Temperature (°F) [ch 3]").
std::vector<std::string> MeasurementColumnNames(const LoggerImage& image);

// The archive's fields for a person or a program: serial, logger_text, deployment,
// description, points, used_length, end_marker, memory_size, header_size, wrapped, wrap_mode,
// wrap_count, index_offset, interval_half_seconds, sample_size, start, end (the time of
// sample n for n points, as the archive list shows it), channels and measurements. The image
// must be complete (retrieved or loaded).
nlohmann::ordered_json DescribeArchive(const LoggerImage& image);

// The header row "Sample,Time,<column>..." and one row per sample: index, ISO time, values.
void ExportCsv(const LoggerImage& image, std::string& out);

// {"info": `info`, "samples": [{"sample": 0, "time": "...", "values": [...]}, ...]} with the
// values in the order of info's measurements; a value that is not a finite number is null.
void ExportJson(const LoggerImage& image, const nlohmann::ordered_json& info, std::string& out);

}  // namespace vs
