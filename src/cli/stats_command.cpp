/*
 * Summarises archives per stored measurement and prints the result as a table or as JSON.
 * AddStatsCommand binds the options to a shared object and returns a callback that turns the
 * --from and --to texts into seconds and calls RunStats. RunStats reads each file, narrows its
 * series to a sample range and passes both to StatsJson or StatsTable, which take their figures
 * from ComputeStatistics. The output is gathered in memory and written once, after the last file,
 * so the check for lost output is needed only at the end.
 */
#include "cli/stats_command.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

#include <CLI/CLI.hpp>

#include <nlohmann/json.hpp>

#include "archive/archive_file.h"
#include "archive/archive_statistics.h"
#include "archive/iso_time.h"
#include "archive/measurement_columns.h"
#include "archive/text_encoding.h"
#include "archive/time_argument.h"
#include "archive/value_text.h"
#include "cli/standard_output.h"
#include "cli/terminal_text.h"
#include "cli/text_table.h"

namespace vs::cli {

namespace {

// A bound that was not given becomes an infinity, so Between gets two numbers in every case and an
// open end excludes no sample on its side.
SampleRange ChosenRange(const ArchiveSeries& series, const StatsOptions& options) {
    const double from = options.from.value_or(-std::numeric_limits<double>::infinity());
    const double to = options.to.value_or(std::numeric_limits<double>::infinity());
    return series.Between(from, to);
}

nlohmann::ordered_json StatsJson(const std::string& path, const LoggerImage& image,
                                 const ArchiveSeries& series, SampleRange range, TimeBase base) {
    const auto timeOf = [&](std::uint32_t sample) { return SampleIsoTime(image, sample, base); };
    nlohmann::ordered_json object{{"file", TextToUtf8(path)}};
    // The end of a range is one past its last sample: with first 10 and end 15, "from" is the time
    // of sample 10 and "to" that of sample 14. An empty range has no such samples, so it must be
    // tested before either time is asked for.
    object["from"] = range.Empty() ? nullptr : nlohmann::ordered_json(timeOf(range.first));
    object["to"] = range.Empty() ? nullptr : nlohmann::ordered_json(timeOf(range.end - 1));
    nlohmann::ordered_json measurements = nlohmann::ordered_json::array();
    const std::vector<SeriesStatistics> figures = ComputeStatistics(series, range);
    for (std::size_t s = 0; s < figures.size(); ++s) {
        const SeriesStatistics& f = figures[s];
        // The index s serves both lists, so this relies on ComputeStatistics giving its figures in
        // the order of the series.
        const SeriesInfo& info = series.Info(s);
        nlohmann::ordered_json entry{{"column", info.column}, {"quantity", info.quantity},
                                     {"unit", info.unit},     {"channels", info.inputs},
                                     {"count", f.count},      {"missing", f.missing}};
        // Without a value there is nothing to show, but the six keys are still written, as null,
        // so that the entries have the same keys whether or not there was data.
        if (f.count == 0) {
            for (const char* key : {"min", "min_time", "max", "max_time", "mean", "stddev"})
                entry[key] = nullptr;
        } else {
            entry["min"] = ShownValue(f.minimum);
            entry["min_time"] = timeOf(f.minimumSample);
            entry["max"] = ShownValue(f.maximum);
            entry["max_time"] = timeOf(f.maximumSample);
            entry["mean"] = ShownValue(f.mean);
            // The deviation is optional even when there are values: a single value has a mean but
            // no sample deviation, since the divisor n - 1 would be 0. It is null then, not 0.
            entry["stddev"] = f.stddev ? nlohmann::ordered_json(ShownValue(*f.stddev)) : nullptr;
        }
        measurements.push_back(std::move(entry));
    }
    object["measurements"] = std::move(measurements);
    return object;
}

std::string StatsTable(const std::string& path, const LoggerImage& image,
                       const ArchiveSeries& series, SampleRange range, TimeBase base) {
    const auto timeOf = [&](std::uint32_t sample) { return SampleIsoTime(image, sample, base); };
    std::string text = PrintableText(path) + "\n";
    // An empty range still goes on to the table below; only the line with the times is replaced,
    // because it needs a first and a last sample.
    if (range.Empty()) {
        text += "  no samples in the range\n";
    } else {
        text += "  " + timeOf(range.first) + " to " + timeOf(range.end - 1) + ", " +
                std::to_string(range.Count()) + (range.Count() == 1 ? " sample\n" : " samples\n");
    }
    const std::vector<SeriesStatistics> figures = ComputeStatistics(series, range);
    std::vector<TextRow> rows;
    for (std::size_t s = 0; s < figures.size(); ++s) {
        const SeriesStatistics& f = figures[s];
        const SeriesInfo& info = series.Info(s);
        // These four cells and the six added below make ten, in the order of the ten headings
        // passed to FormatTable; a new column has to be added to the headings and to both
        // branches. The two leading spaces match those of the first heading. With 97 values and 3
        // missing, the count cell reads "97 (3 missing)".
        TextRow row{"  " + info.quantity, info.unit, InputsText(info.inputs),
                    std::to_string(f.count) +
                        (f.missing != 0 ? " (" + std::to_string(f.missing) + " missing)" : "")};
        if (f.count == 0) {
            row.insert(row.end(), 6, "-");
        } else {
            row.insert(row.end(), {FormatValue(f.minimum), timeOf(f.minimumSample),
                                   FormatValue(f.maximum), timeOf(f.maximumSample),
                                   FormatValue(f.mean), f.stddev ? FormatValue(*f.stddev) : "-"});
        }
        rows.push_back(std::move(row));
    }
    if (rows.empty())
        return text + "  (no stored measurements)\n";
    return text + FormatTable({"  Quantity", "Unit", "Channels", "Count", "Min", "Min time", "Max",
                               "Max time", "Mean", "Std dev"},
                              rows);
}

}  // namespace

Command AddStatsCommand(CLI::App& app) {
    struct Given {
        StatsOptions options;
        std::string from;
        std::string to;
    };
    // The parser writes into this object after the function has returned, so it cannot live on the
    // stack. The callback's copy of the pointer keeps it alive, and with it the zone whose address
    // is returned below; that address must not be used once the callback is gone.
    auto given = std::make_shared<Given>();
    CLI::App* stats = app.add_subcommand(
        "stats", "Count, minimum, maximum, mean and standard deviation of every measurement.");
    stats
        ->add_option("--from", given->from,
                     "Only samples at or after TIME: YYYY-MM-DD[THH:MM[:SS]], optionally "
                     "ending in Z or +HH:MM")
        ->type_name("TIME");
    stats->add_option("--to", given->to, "Only samples at or before TIME")->type_name("TIME");
    AddFileInputs(*stats, given->options, ".dtf files to summarise");
    stats->footer(
        "TIME without an offset is local time of the zone (--tz); a time its clocks skipped, "
        "or showed twice, needs an offset. The standard deviation is that of a sample (divisor "
        "n - 1), none for one value. Measurements on the logger's fifth slot hold no data in "
        "archives and are left out.");
    // The times are read here and not at registration, because the option texts are filled in only
    // when the command line is parsed. A time that cannot be read ends the command before an
    // archive is opened.
    const auto run = [given] {
        // Read in the launch zone, like the archive's own times.
        const TimeRange range = ReadTimeRange(given->from, given->to, "--from", "--to");
        if (!range.problem.empty()) {
            std::fprintf(stderr, "vaultscan stats: %s\n", PrintableText(range.problem).c_str());
            return kExitUsage;
        }
        given->options.from = range.from;
        given->options.to = range.to;
        return RunStats(given->options);
    };
    return {stats, run, &given->options.zone};
}

ExitStatus RunStats(const StatsOptions& options) {
    const TimeBase base = options.Times();
    ExitStatus worst = kExitOk;
    nlohmann::ordered_json objects = nlohmann::ordered_json::array();
    std::string text;
    for (const std::string& path : options.files) {
        // One unreadable file does not end the run: the loop goes on with the next. The variable
        // worst is assigned nowhere else here, so it is this call that can turn the final status
        // into something other than kExitOk.
        const ArchiveFile file = ReadArchiveOrReport(path, options.json, objects, worst);
        if (file.image == nullptr)
            continue;
        const ArchiveSeries series(*file.image);
        const SampleRange range = ChosenRange(series, options);
        if (options.json) {
            objects.push_back(StatsJson(path, *file.image, series, range, base));
        } else {
            // StatsTable returns at least the line with the path, so text is empty only before the
            // first table. The blank line therefore falls between tables, not before the first or
            // after the last.
            if (!text.empty())
                text += "\n";
            text += StatsTable(path, *file.image, series, range, base);
        }
    }
    // One shape however many files: an array, of one object for one file.
    if (options.json) {
        // The replace handler puts a substitution character where a string holds invalid UTF-8;
        // with the library's default handler, dump would throw there and the whole output would be
        // lost.
        const nlohmann::ordered_json& shown = objects;
        text = shown.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
    }
    // The result of fputs is not looked at because the check below flushes the stream and tests
    // its error flag, which a failed write sets. Lost output outranks what the files gave:
    // kExitFile is returned in place of worst.
    std::fputs(text.c_str(), stdout);
    if (!StandardOutputWritten()) {
        return kExitFile;
    }
    return worst;
}

}  // namespace vs::cli
