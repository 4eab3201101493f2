/*
 * Reads the named files one after the other and describes each, as text printed at once or as JSON
 * objects gathered into a single array. A file that yields no image is passed over and the run
 * goes on with the next, while the status to return is kept in one variable shared with
 * ReadArchiveOrReport. Failing to write standard output overrides that status at the end.
 */
#include "cli/info_command.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include <CLI/CLI.hpp>

#include "archive/archive_export.h"
#include "archive/archive_file.h"
#include "archive/archive_summary.h"
#include "archive/iso_time.h"
#include "archive/measurement_columns.h"
#include "archive/stored_measurements.h"
#include "archive/text_encoding.h"
#include "cli/standard_output.h"
#include "cli/terminal_text.h"
#include "workflow/archive_list.h"

namespace vs::cli {

namespace {

// A time that cannot be shown gives the out-of-range text once, instead of a list time with that
// text in brackets behind it.
std::string ListAndIsoTime(const LoggerImage& image, std::uint32_t index, TimeBase base) {
    std::time_t time = 0;
    std::uint8_t half = 0;
    image.SampleTime(index, time, half);
    const std::string iso = FormatIsoTime(time, half, base);
    if (iso == kOutOfRangeTime)
        return iso;
    return FormatListTime(time, half, base) + "  (" + iso + ")";
}

// One input gives "channel 2", several give "channels 0, 1".
std::string ChannelList(const std::vector<std::uint16_t>& channels) {
    std::string text = channels.size() == 1 ? "channel " : "channels ";
    for (std::size_t k = 0; k < channels.size(); ++k) {
        if (k > 0)
            text += ", ";
        text += std::to_string(channels[k]);
    }
    return text;
}

// The image is dereferenced straight away, so the caller must have ruled out a null one.
void PrintArchive(const std::string& path, const ArchiveFile& file, TimeBase base) {
    const LoggerImage& image = *file.image;
    const std::uint32_t points = image.PointCount();
    std::string text;
    const auto line = [&](const char* label, const std::string& value) {
        text += "  " + PadRight(label, 16) + value + "\n";
    };
    text += PrintableText(path) + "\n";
    line("Logger:", PrintableText(image.LoggerText()));
    line("Serial number:", std::to_string(image.SerialNumber()));
    line("Deployment:", std::to_string(image.DeploymentNumber()));
    line("Description:", PrintableText(image.Description()));
    line("Start:", ListAndIsoTime(image, 0, base));
    // Index 0 is the start and the point count the end, as in the JSON of the get command.
    line("End:", ListAndIsoTime(image, points, base));
    line("Interval:", IntervalText(image.Interval()));
    line("Points:", std::to_string(points));
    line("Memory:", std::to_string(image.MemorySize()) + " bytes, " +
                        std::to_string(image.UsedLength()) + " in the file");
    if (file.trailingBytes > 0) {
        line("Trailing bytes:",
             std::to_string(file.trailingBytes) + " after the end of the archive, ignored");
    }
    line("Wrapped:", WrapText(image));

    const ChannelLayout* layout = image.Layout();
    // Without a layout neither channels nor measurements can be named, and both sections are left
    // out.
    if (layout != nullptr) {
        text += "  Channels:\n";
        for (std::size_t i = 0; i < layout->ChannelCount(); ++i) {
            const LayoutChannel& channel = layout->Channel(i);
            std::string sensor = "(no sensor)";
            if (channel.sensor != nullptr) {
                sensor = PrintableText(channel.sensor->name);
                if (!channel.sensor->modelCode.empty()) {
                    sensor += ", model " + PrintableText(channel.sensor->modelCode);
                }
            }
            text += "    " + std::to_string(i) + "  " + sensor +
                    (channel.enabled ? "" : "  (not recording)") + "\n";
        }
        const std::vector<MeasurementLabel> labels = MeasurementLabels(image);
        // The label column is sized to the widest label in display cells, not bytes, plus two
        // spaces: a widest label of 11 gives a column of 13.
        std::size_t width = 0;
        for (const MeasurementLabel& label : labels)
            width = std::max(width, DisplayWidth(label.column));
        text += "  Measurements:\n";
        for (std::size_t m = 0; m < labels.size(); ++m) {
            // The label and the layout's measurement are matched by index alone, so
            // MeasurementLabels has to keep the layout's order.
            const bool stored = MeasurementIsStored(layout->GetMeasurement(m));
            text += "    " + PadRight(std::to_string(m), 3) +
                    PadRight(labels[m].column, width + 2) + ChannelList(labels[m].inputs) +
                    (stored ? "" : "  (not stored in archives)") + "\n";
        }
        if (labels.empty())
            text += "    (none)\n";
    }
    std::fputs(text.c_str(), stdout);
}

}  // namespace

Command AddInfoCommand(CLI::App& app) {
    // The parser fills these options after this function has returned. The callback shares their
    // ownership, which also keeps the zone pointer handed back valid for as long as the callback
    // lives.
    auto options = std::make_shared<InfoOptions>();
    CLI::App* info = app.add_subcommand("info", "Check .dtf files and show what they hold.");
    AddFileInputs(*info, *options, ".dtf files to describe");
    return {info, [options] { return RunInfo(*options); }, &options->zone};
}

ExitStatus RunInfo(const InfoOptions& options) {
    const TimeBase times = options.Times();
    ExitStatus worst = kExitOk;
    nlohmann::ordered_json objects = nlohmann::ordered_json::array();
    bool first = true;
    for (const std::string& path : options.files) {
        const ArchiveFile file = ReadArchiveOrReport(path, options.json, objects, worst);
        if (file.image == nullptr)
            continue;
        if (options.json) {
            objects.push_back(ArchiveInfoJson(path, file, times));
        } else {
            if (!first)
                std::fputs("\n", stdout);
            PrintArchive(path, file, times);
        }
        // Set only once a file has been shown, so unreadable files at the front do not cause a
        // blank line at the top.
        first = false;
    }
    // One shape however many files: an array, of one object for one file.
    if (options.json) {
        const nlohmann::ordered_json& shown = objects;
        // Invalid UTF-8 is replaced, because a throwing dump would lose the objects of every file.
        const std::string text =
            shown.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        std::printf("%s\n", text.c_str());
    }
    // Checked after the last write, so that a full disk or a closed pipe is not reported as
    // success.
    if (!StandardOutputWritten()) {
        return kExitFile;
    }
    return worst;
}

}  // namespace vs::cli
