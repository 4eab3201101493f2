/*
 * Turns a loaded logger image into a JSON description, a CSV table or a JSON document with all
 * samples. DescribeArchive builds the description, which the caller passes on to ExportJson;
 * ExportCsv works from the image alone. Both exporters append to the caller's string and walk the
 * samples in index order, fetching the time and then the values of each. Value columns follow the
 * layout's measurement order throughout, so a column name, a measurement entry and a value with
 * the same index belong together.
 */
#include "workflow/archive_export.h"

#include <charconv>
#include <cmath>

#include "workflow/iso_time.h"
#include "workflow/measurement_columns.h"
#include "workflow/text_encoding.h"
#include "workflow/value_text.h"

namespace vs {

namespace {

void AppendUnsigned(std::uint64_t value, std::string& out) {
    // The longest 64-bit value has 20 digits, so to_chars cannot run out of room. It writes no
    // terminating null, which is why the end pointer bounds the append.
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out.append(buffer, end);
}

// RFC 4180: a field holding a separator, a quote or a line break is quoted, quotes doubled.
void AppendCsvField(std::string_view field, std::string& out) {
    // Most column names need no quoting and are copied unchanged. A name such as a"b comes out as
    // "a""b".
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        out.append(field);
        return;
    }
    out.push_back('"');
    for (char c : field) {
        if (c == '"')
            out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

}  // namespace

// The ordered JSON type keeps insertion order, so the order of these assignments is the order of
// the keys in the output.
nlohmann::ordered_json DescribeArchive(const LoggerImage& image) {
    nlohmann::ordered_json info;
    const std::uint32_t points = image.PointCount();
    info["serial"] = image.SerialNumber();
    info["logger_text"] = TextToUtf8(image.LoggerText());
    info["deployment"] = image.DeploymentNumber();
    info["description"] = TextToUtf8(image.Description());
    info["points"] = points;
    info["used_length"] = image.UsedLength();
    info["end_marker"] = image.EndMarker();
    info["memory_size"] = image.MemorySize();
    info["header_size"] = image.HeaderSize();
    info["wrapped"] = image.IsWrapped();
    info["wrap_mode"] = image.WrapMode();
    info["wrap_count"] = image.WrapCount();
    info["index_offset"] = image.IndexOffset();
    info["interval_half_seconds"] = image.Interval();
    info["sample_size"] = image.SampleSize();
    info["start"] = SampleIsoTime(image, 0);
    // The index is one past the last sample: with 100 points, samples 0 to 99 exist and the end is
    // the time of index 100. An archive without points thus has the same start and end.
    info["end"] = SampleIsoTime(image, points);

    nlohmann::ordered_json channels = nlohmann::ordered_json::array();
    nlohmann::ordered_json measurements = nlohmann::ordered_json::array();
    // Without a layout both arrays stay empty, but they are still stored below, so a reader finds
    // the two keys in either case.
    if (const ChannelLayout* layout = image.Layout()) {
        for (std::size_t i = 0; i < layout->ChannelCount(); ++i) {
            const LayoutChannel& channel = layout->Channel(i);
            // Sensor and model code start as null and are filled in only when the channel has a
            // sensor. The keys are present for every channel.
            nlohmann::ordered_json entry{{"channel", i},
                                         {"enabled", channel.enabled != 0},
                                         {"grouped", channel.grouped != 0},
                                         {"sensor_type", channel.sensorIndex},
                                         {"sensor", nullptr},
                                         {"model_code", nullptr}};
            if (channel.sensor != nullptr) {
                entry["sensor"] = TextToUtf8(channel.sensor->name);
                entry["model_code"] = TextToUtf8(channel.sensor->modelCode);
            }
            channels.push_back(std::move(entry));
        }
        // These are the names ExportCsv puts in its header, so an entry here can be matched to its
        // CSV column by name. Indexing by m relies on one name per measurement.
        const std::vector<std::string> columns = MeasurementColumnNames(image);
        for (std::size_t m = 0; m < layout->MeasurementCount(); ++m) {
            const Measurement& measurement = layout->GetMeasurement(m);
            measurements.push_back({{"column", columns[m]},
                                    {"quantity", TextToUtf8(measurement.quantity)},
                                    {"unit", DisplayUnit(TextToUtf8(measurement.unit))},
                                    {"inputs", measurement.inputChannels}});
        }
    }
    info["channels"] = std::move(channels);
    info["measurements"] = std::move(measurements);
    return info;
}

void ExportCsv(const LoggerImage& image, std::string& out) {
    const std::vector<std::string> columns = MeasurementColumnNames(image);
    const std::uint32_t points = image.PointCount();
    // A size estimate to avoid repeated reallocation, not a limit: 1000 points with 2 columns
    // reserve 64 + 1000 * (40 + 24) = 64064 bytes beyond the present text. Longer rows merely make
    // the string grow.
    out.reserve(out.size() + 64 + points * (40 + columns.size() * 12));

    out += "Sample,Time";
    for (const std::string& column : columns) {
        out += ',';
        AppendCsvField(column, out);
    }
    out += '\n';

    // Kept outside the loop because it remembers the last minute it converted; a new formatter per
    // row would repeat the local time conversion for every sample.
    IsoTimeFormatter times;
    std::vector<float> values(columns.size());
    for (std::uint32_t i = 0; i < points; ++i) {
        std::time_t time = 0;
        std::uint8_t half = 0;
        image.SampleTime(i, time, half);
        AppendUnsigned(i, out);
        out += ',';
        times.Append(time, half, out);
        // The buffer has one slot per column and is reused for each row, so the loop allocates
        // nothing for the values.
        image.SampleValues(i, values);
        for (const float value : values) {
            out += ',';
            // Non-finite values are written as text here, whereas ExportJson replaces them with
            // null.
            AppendValueText(value, out);
        }
        out += '\n';
    }
}

void ExportJson(const LoggerImage& image, const nlohmann::ordered_json& info, std::string& out) {
    // An image without a layout gives zero measurements, and each sample then gets an empty values
    // array.
    const std::size_t measurements = image.Layout() ? image.Layout()->MeasurementCount() : 0;
    const std::uint32_t points = image.PointCount();
    out.reserve(out.size() + 4096 + points * (64 + measurements * 12));

    out += "{\"info\":";
    // The indent of -1 keeps the description on one line. With the replace handler, invalid UTF-8
    // in a string becomes U+FFFD; the default handler would throw and abort the export.
    out += info.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    out += ",\n\"samples\":[";
    IsoTimeFormatter times;
    std::vector<float> values(measurements);
    for (std::uint32_t i = 0; i < points; ++i) {
        std::time_t time = 0;
        std::uint8_t half = 0;
        image.SampleTime(i, time, half);
        // The separator goes before each sample but the first, so no comma follows the last one,
        // which JSON would not accept.
        out += i == 0 ? "\n" : ",\n";
        out += "{\"sample\":";
        AppendUnsigned(i, out);
        out += ",\"time\":\"";
        // The time is written between the quotes without escaping, which works because ISO time
        // text holds neither quotes nor backslashes.
        times.Append(time, half, out);
        out += "\",\"values\":[";
        image.SampleValues(i, values);
        for (std::size_t m = 0; m < measurements; ++m) {
            if (m > 0)
                out += ',';
            const float value = values[m];
            // JSON has no notation for NaN or infinity. Writing null keeps the array at its full
            // length, so later values stay at their measurement's index.
            if (std::isfinite(value)) {
                AppendValueText(value, out);
            } else {
                out += "null";
            }
        }
        out += "]}";
    }
    // With no points the loop adds nothing, and this closes an empty but valid samples array.
    out += "\n]}\n";
}

}  // namespace vs
