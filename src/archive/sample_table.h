// Samples laid out as a table for the writers (CSV, JSON, spreadsheet): columns of
// measurements, and rows in time order that come in runs of consecutive samples of one image.
// The export of one archive is a table with one run; a logger's series has one or more runs
// per deployment, and columns that several layouts share. The table refers to its images and
// decodes nothing until it is written, so that a table of a hundred archives costs nothing to
// build and can be written on several cores.
#pragma once

#include <cmath>
#include <cstdint>
#include <ctime>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "archive/measurement_columns.h"
#include "image/logger_image.h"

namespace vs {

// A column: a measurement as its label shows it; `label.column` is the heading.
struct TableColumn {
    MeasurementLabel label;
};

// What the facts sheet and the JSON metadata say about the deployment of some rows.
struct TableDeployment {
    std::uint32_t serial = 0;
    std::uint16_t deployment = 0;
    std::string description;     // printable
    std::string loggerText;      // printable
    std::uint32_t interval = 0;  // half-seconds
    std::uint32_t points = 0;    // rows of the table that belong to it
    // How the bytes of its copy were checked when they were read ("every block", ...), as the
    // archive library keeps it; "unknown" for a file the library does not vouch for.
    std::string checked = "unknown";
    std::string file;  // the file of its (best) copy, when known
    // Copies of it that claim the same sample with different bytes; the best copy's is used.
    bool copiesDisagree = false;
};

// Samples first to end - 1 of `image`, all of deployment `deployment` (an index into the
// table's deployments); sample `first` is sample `number` of its deployment.
struct TableRun {
    const LoggerImage* image = nullptr;
    std::uint32_t deployment = 0;
    std::uint32_t first = 0;
    std::uint32_t end = 0;
    std::uint64_t number = 0;
    std::uint32_t columnMap = 0;  // index into SampleTable::columnMaps
};

inline constexpr std::int32_t kNoMeasurement = -1;

struct SampleTable {
    // A series: a "Deployment" column, and samples numbered within their deployment.
    bool deploymentColumn = false;
    std::vector<TableColumn> columns;
    std::vector<TableDeployment> deployments;
    std::vector<TableRun> runs;  // in time order
    // Per layout, the measurement of each column (kNoMeasurement: the column stays empty).
    std::vector<std::vector<std::int32_t>> columnMaps;

    std::uint64_t RowCount() const;
};

// The table of one archive: its stored measurements under their own headings, every sample.
SampleTable ArchiveTable(const LoggerImage& image);

// Which temperatures a table shows: both units, as the layouts give them, or one.
enum class TemperatureUnits { kBoth, kCelsius, kFahrenheit };

// Takes out the columns in the other temperature unit ("°F" for kCelsius, "°C" for
// kFahrenheit); other columns stay.
void KeepTemperatureUnits(SampleTable& table, TemperatureUnits units);

// One row as the writers see it.
struct TableRow {
    std::time_t time = 0;
    std::uint8_t halfSecond = 0;
    std::uint32_t deployment = 0;   // index into the table's deployments
    std::uint64_t number = 0;       // the Sample column
    std::span<const float> values;  // one per column; NaN where the deployment has no such
};

// The table's runs cut into about `parts` stretches of rows of equal length, for as many
// threads to write; each stretch keeps the order of the rows.
std::vector<std::vector<TableRun>> SplitRows(const SampleTable& table, std::size_t parts);

// Calls visit(row) for each row of `runs` (the table's, or a stretch of them), in order.
template <typename Visit>
void ForEachRow(const SampleTable& table, std::span<const TableRun> runs, Visit&& visit) {
    std::vector<float> all;
    std::vector<float> values(table.columns.size());
    TableRow row;
    for (const TableRun& run : runs) {
        const std::vector<std::int32_t>& map = table.columnMaps[run.columnMap];
        const ChannelLayout* layout = run.image->Layout();
        all.resize(layout != nullptr ? layout->MeasurementCount() : 0);
        row.deployment = run.deployment;
        for (std::uint32_t i = run.first; i < run.end; ++i) {
            run.image->SampleTime(i, row.time, row.halfSecond);
            run.image->SampleValues(i, all);
            for (std::size_t c = 0; c < values.size(); ++c)
                values[c] = map[c] == kNoMeasurement ? std::numeric_limits<float>::quiet_NaN()
                                                     : all[static_cast<std::size_t>(map[c])];
            row.number = run.number + (i - run.first);
            row.values = values;
            visit(static_cast<const TableRow&>(row));
        }
    }
}

}  // namespace vs
