/*
 * Turns a logger image into a JSON description, a CSV table or a JSON document with its samples.
 * DescribeArchive builds the description and ArchiveInfoJson puts the file's own fields ahead of
 * it, while ExportJson takes a ready info object and writes it before the samples. That export
 * appends each sample to the output string as text instead of building a JSON tree, so brackets,
 * commas and null are written by hand and must stay balanced.
 */
#include "archive/archive_export.h"

#include <charconv>
#include <cmath>

#include "archive/archive_notes.h"
#include "archive/csv_writer.h"
#include "archive/measurement_columns.h"
#include "archive/stored_measurements.h"
#include "archive/text_encoding.h"
#include "archive/value_text.h"

namespace vs {

namespace {

void AppendUnsigned(std::uint64_t value, std::string& out) {
    // The largest 64-bit number has 20 digits, so the conversion always fits. to_chars writes no
    // terminating zero, which is why the end pointer bounds the append.
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out.append(buffer, end);
}

// The values of the stored measurements of sample i, in order.
class StoredValues {
public:
    explicit StoredValues(const LoggerImage& image)
        : image_(image),
          stored_(StoredMeasurements(image)),
          all_(image.Layout() ? image.Layout()->MeasurementCount() : 0) {}
    const std::vector<std::uint32_t>& Measurements() const { return stored_; }
    std::size_t Count() const { return stored_.size(); }
    // Decodes the whole sample into all_, then visits the stored measurements only. The first
    // argument is the position among these, not the measurement number: with stored_ {0, 2} the
    // calls are (0, all_[0]) and (1, all_[2]). Each call overwrites all_, so one object cannot
    // serve two threads.
    template <typename Visit>
    void Each(std::uint32_t sample, Visit visit) {
        image_.SampleValues(sample, all_);
        for (std::size_t k = 0; k < stored_.size(); ++k)
            visit(k, all_[stored_[k]]);
    }

private:
    // Held by reference, so the image must outlive this object.
    const LoggerImage& image_;
    std::vector<std::uint32_t> stored_;
    std::vector<float> all_;
};

}  // namespace

nlohmann::ordered_json DescribeArchive(const LoggerImage& image, TimeBase times) {
    nlohmann::ordered_json info;
    const std::uint32_t points = image.PointCount();
    info["serial"] = image.SerialNumber();
    info["logger_text"] = PrintableText(image.LoggerText());
    info["deployment"] = image.DeploymentNumber();
    info["description"] = PrintableText(image.Description());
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
    info["start"] = SampleIsoTime(image, 0, times);
    // The index is one past the last sample; with no points it equals the start.
    info["end"] = SampleIsoTime(image, points, times);
    info["notes"] = ArchiveNotes(image);

    // Explicit arrays, so that an image without a layout gives [] rather than null.
    nlohmann::ordered_json channels = nlohmann::ordered_json::array();
    nlohmann::ordered_json measurements = nlohmann::ordered_json::array();
    if (const ChannelLayout* layout = image.Layout()) {
        for (std::size_t i = 0; i < layout->ChannelCount(); ++i) {
            const LayoutChannel& channel = layout->Channel(i);
            // Both sensor texts start as null, so every channel has the same keys in the same
            // order, even with no sensor.
            nlohmann::ordered_json entry{{"channel", i},
                                         {"enabled", channel.enabled != 0},
                                         {"grouped", channel.grouped != 0},
                                         {"sensor_type", channel.sensorIndex},
                                         {"sensor", nullptr},
                                         {"model_code", nullptr}};
            if (channel.sensor != nullptr) {
                entry["sensor"] = PrintableText(channel.sensor->name);
                entry["model_code"] = PrintableText(channel.sensor->modelCode);
            }
            channels.push_back(std::move(entry));
        }
        const std::vector<MeasurementLabel> labels = MeasurementLabels(image);
        // The position of a label is also its measurement number, which is why m indexes the
        // layout too.
        for (std::size_t m = 0; m < labels.size(); ++m) {
            const MeasurementLabel& label = labels[m];
            measurements.push_back({{"column", label.column},
                                    {"quantity", label.quantity},
                                    {"unit", label.unit},
                                    {"inputs", label.inputs},
                                    {"stored", MeasurementIsStored(layout->GetMeasurement(m))}});
        }
    }
    info["channels"] = std::move(channels);
    info["measurements"] = std::move(measurements);
    return info;
}

nlohmann::ordered_json ArchiveInfoJson(const std::string& path, const ArchiveFile& file,
                                       TimeBase times) {
    nlohmann::ordered_json object{{"file", TextToUtf8(path)},
                                  {"result", 0},
                                  {"file_size", file.fileSize},
                                  {"trailing_bytes", file.trailingBytes}};
    // Kept in a variable because items() only refers to the object; a temporary could be gone
    // before the loop runs. file.image must be set, as it is dereferenced unchecked.
    const nlohmann::ordered_json description = DescribeArchive(*file.image, times);
    for (const auto& [key, value] : description.items())
        object[key] = value;
    return object;
}

void ExportCsv(const LoggerImage& image, std::string& out, TimeBase base) {
    TableTextOptions options;
    options.times = base;
    options.threads = 0;  // a long archive is written on every core
    WriteCsv(ArchiveTable(image), CsvStyle{}, options, out);
}

void ExportJson(const LoggerImage& image, const nlohmann::ordered_json& info, std::string& out,
                TimeBase base) {
    StoredValues values(image);
    const std::uint32_t points = image.PointCount();
    // An estimate that saves regrowing the string, not a limit: 1000 samples of 3 values reserve
    // 4096 + 1000 * (64 + 36) = 104096 bytes more.
    out.reserve(out.size() + 4096 + points * (64 + values.Count() * 12));

    out += "{\"info\":";
    // Compact, with non-ASCII text kept as UTF-8. Invalid UTF-8 is replaced, where the default
    // handler would throw.
    out += info.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    out += ",\n\"samples\":[";
    IsoTimeFormatter times(base);
    for (std::uint32_t i = 0; i < points; ++i) {
        std::time_t time = 0;
        std::uint8_t half = 0;
        image.SampleTime(i, time, half);
        // The comma goes before every sample but the first, so none trails; without samples the
        // array closes empty and is still valid.
        out += i == 0 ? "\n" : ",\n";
        out += "{\"sample\":";
        AppendUnsigned(i, out);
        out += ",\"time\":\"";
        times.Append(time, half, out);
        out += "\",\"values\":[";
        values.Each(i, [&](std::size_t k, float value) {
            if (k > 0)
                out += ',';
            // JSON has no NaN or infinity; null keeps the later values in their positions.
            if (std::isfinite(value)) {
                AppendValueText(value, out);
            } else {
                out += "null";
            }
        });
        out += "]}";
    }
    out += "\n]}\n";
}

}  // namespace vs
