/*
 * Builds the table of a single archive, trims its temperature columns and cuts its rows into
 * stretches. Columns and column maps run in parallel: entry c of each map gives the measurement
 * shown in column c, so a change to one must be made to the others. Runs only point at their
 * image, which has to outlive the table.
 */
#include "archive/sample_table.h"

#include <algorithm>

#include "archive/stored_measurements.h"
#include "archive/text_encoding.h"

namespace vs {

std::uint64_t SampleTable::RowCount() const {
    std::uint64_t rows = 0;
    for (const TableRun& run : runs)
        rows += run.end - run.first;
    return rows;
}

std::vector<std::vector<TableRun>> SplitRows(const SampleTable& table, std::size_t parts) {
    const std::uint64_t rows = table.RowCount();
    // Rounded up, so that no more than `parts` stretches come out: 10 rows in 4 parts give 3 each,
    // cut as 3, 3, 3 and 1.
    const std::uint64_t each =
        std::max<std::uint64_t>(1, (rows + parts - 1) / std::max<std::size_t>(parts, 1));
    std::vector<std::vector<TableRun>> stretches(1);
    std::uint64_t filled = 0;
    for (TableRun run : table.runs) {
        while (run.first < run.end) {
            // A new stretch is opened only when another row is waiting, so none is left empty at
            // the end; a table without rows yields one empty stretch.
            if (filled == each) {
                stretches.emplace_back();
                filled = 0;
            }
            const auto take = static_cast<std::uint32_t>(
                std::min<std::uint64_t>(run.end - run.first, each - filled));
            TableRun part = run;
            part.end = run.first + take;
            stretches.back().push_back(part);
            // Moves on together with `first`, so that a row keeps its sample number wherever its
            // run is cut.
            run.number += take;
            run.first += take;
            filled += take;
        }
    }
    return stretches;
}

SampleTable ArchiveTable(const LoggerImage& image) {
    SampleTable table;
    const std::vector<MeasurementLabel> labels = MeasurementLabels(image);
    std::vector<std::int32_t> map;
    for (const std::uint32_t m : StoredMeasurements(image)) {
        table.columns.push_back({labels[m]});
        map.push_back(static_cast<std::int32_t>(m));
    }
    table.columnMaps.push_back(std::move(map));
    TableDeployment deployment;
    deployment.serial = image.SerialNumber();
    deployment.deployment = image.DeploymentNumber();
    deployment.description = PrintableText(image.Description());
    deployment.loggerText = PrintableText(image.LoggerText());
    deployment.interval = image.Interval();
    deployment.points = image.PointCount();
    table.deployments.push_back(std::move(deployment));
    table.runs.push_back({&image, 0, 0, image.PointCount(), 0, 0});
    return table;
}

void KeepTemperatureUnits(SampleTable& table, TemperatureUnits units) {
    if (units == TemperatureUnits::kBoth)
        return;
    // Spelled in the shown form, as label units have already been through DisplayUnit.
    const std::string other = units == TemperatureUnits::kCelsius ? "\xC2\xB0"
                                                                    "F"
                                                                  : "\xC2\xB0"
                                                                    "C";
    std::vector<bool> keep(table.columns.size());
    for (std::size_t c = 0; c < table.columns.size(); ++c)
        keep[c] = table.columns[c].label.unit != other;
    // Closes the gaps in place and in order; `list` must have one entry per original column. The
    // flags are worked out beforehand because the columns themselves are compacted first.
    const auto kept = [&](auto& list) {
        std::size_t to = 0;
        for (std::size_t c = 0; c < list.size(); ++c) {
            if (!keep[c])
                continue;
            if (to != c)
                list[to] = std::move(list[c]);
            ++to;
        }
        list.resize(to);
    };
    kept(table.columns);
    for (std::vector<std::int32_t>& map : table.columnMaps)
        kept(map);
}

}  // namespace vs
