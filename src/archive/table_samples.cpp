/*
 * Turns a table's rows into parallel arrays of times and column values in one walk, opening a new
 * run whenever the deployment changes from one row to the next.
 */
#include "archive/table_samples.h"

namespace vs {

TableSamples SamplesOfTable(const SampleTable& table) {
    TableSamples samples;
    const std::uint64_t rows = table.RowCount();
    samples.times.reserve(rows);
    samples.values.assign(table.columns.size(), {});
    for (std::vector<float>& column : samples.values)
        column.reserve(rows);
    std::uint32_t deployment = 0;
    ForEachRow(table, table.runs, [&](const TableRow& row) {
        const auto index = static_cast<std::uint32_t>(samples.times.size());
        // The first row needs the empty check, as its deployment may be 0, the starting value.
        if (samples.runs.empty() || row.deployment != deployment) {
            deployment = row.deployment;
            samples.runs.push_back({index, index, table.deployments[deployment].interval / 2.0});
        }
        // The end is exclusive: rows of deployments 0, 0, 1 give runs 0 to 2 and 2 to 3.
        samples.runs.back().end = index + 1;
        samples.times.push_back(static_cast<double>(row.time) + (row.halfSecond ? 0.5 : 0.0));
        for (std::size_t c = 0; c < row.values.size(); ++c)
            samples.values[c].push_back(row.values[c]);
    });
    return samples;
}

}  // namespace vs
