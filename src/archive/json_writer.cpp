/*
 * Writes a table as one JSON object, with the description of the data first and the rows last. The
 * description is built as a JSON value and dumped, while the rows are appended directly as text,
 * so a large table never exists as a tree of JSON values. Threads each fill strings of their own
 * for separate stretches of rows, and these are joined in row order at the end.
 */
#include "archive/json_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

#include "archive/parallel_work.h"
#include "archive/value_text.h"

namespace vs {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::uint64_t kRowsPerThread = 1024;

// Compact output in which characters such as "°" stay as they are. Invalid UTF-8 is replaced by
// U+FFFD, where the default handler would throw.
std::string Dump(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Whole seconds stay integers in the output: 16 half-seconds give 8, and 3 give 1.5.
Json IntervalSeconds(std::uint32_t halfSeconds) {
    if (halfSeconds % 2 == 0)
        return halfSeconds / 2;
    return halfSeconds / 2.0;
}

Json Metadata(const SampleTable& table, const TableTextOptions& options) {
    Json meta;
    meta["schema_version"] = kTableJsonSchemaVersion;
    meta["zone"] = options.times == TimeBase::kUtc ? std::string("UTC") : options.zone;
    const auto& all = table.deployments;
    // The test for an empty list comes first because front() needs an element; a table without
    // deployments gets null.
    const bool oneInterval =
        !all.empty() && std::all_of(all.begin(), all.end(), [&](const auto& d) {
            return d.interval == all.front().interval;
        });
    meta["interval_seconds"] = oneInterval ? IntervalSeconds(all.front().interval) : Json(nullptr);
    Json deployments = Json::array();
    for (const TableDeployment& d : all) {
        Json entry{{"serial", d.serial},
                   {"deployment", d.deployment},
                   {"description", d.description},
                   {"logger_text", d.loggerText},
                   {"interval_seconds", IntervalSeconds(d.interval)},
                   {"points", d.points},
                   {"checked", d.checked}};
        if (!d.file.empty())
            entry["file"] = d.file;
        if (d.copiesDisagree)
            entry["copies_disagree"] = true;
        deployments.push_back(std::move(entry));
    }
    meta["deployments"] = std::move(deployments);
    Json columns = Json::array();
    Json fields = Json::array();
    // These fields must match in name and order what AppendRows writes for each row.
    if (table.deploymentColumn)
        fields.push_back({{"name", "Deployment"}, {"type", "integer"}});
    fields.push_back({{"name", "Sample"}, {"type", "integer"}});
    fields.push_back({{"name", "Time"}, {"type", "string"}, {"format", "date-time"}});
    for (const TableColumn& column : table.columns) {
        columns.push_back({{"name", column.label.column},
                           {"quantity", column.label.quantity},
                           {"unit", column.label.unit},
                           {"channels", column.label.inputs}});
        fields.push_back({{"name", column.label.column}, {"type", "number"}});
    }
    meta["columns"] = std::move(columns);
    meta["schema"] = {{"fields", std::move(fields)}, {"pandas_version", "1.4.0"}};
    return meta;
}

void AppendUnsigned(std::uint64_t value, std::string& out) {
    // The largest 64-bit value has 20 digits, so the conversion cannot run out of room and its
    // error code needs no check.
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out.append(buffer, end);
}

// `keys[c]` is ",\"<name of column c>\":", escaped once for all rows.
void AppendRows(const SampleTable& table, std::span<const TableRun> runs,
                const std::vector<std::string>& keys, TimeBase base, std::string& out) {
    IsoTimeFormatter times(base);
    // The caches and the time formatter belong to this call, so threads share none of their state.
    std::vector<ValueTextCache> texts(table.columns.size());
    ForEachRow(table, runs, [&](const TableRow& row) {
        out += "{";
        if (table.deploymentColumn) {
            out += "\"Deployment\":";
            AppendUnsigned(table.deployments[row.deployment].deployment, out);
            out += ',';
        }
        out += "\"Sample\":";
        AppendUnsigned(row.number, out);
        out += ",\"Time\":\"";
        times.Append(row.time, row.halfSecond, out);
        out += '"';
        for (std::size_t c = 0; c < row.values.size(); ++c) {
            out += keys[c];
            // JSON has no way to write NaN or infinity.
            if (std::isfinite(row.values[c])) {
                texts[c].Append(row.values[c], out);
            } else {
                out += "null";
            }
        }
        // Each row ends with a comma, even the last of a stretch, so that the stretches can simply
        // be joined.
        out += "},\n";
    });
}

}  // namespace

void WriteJsonTable(const SampleTable& table, const TableTextOptions& options, std::string& out) {
    std::string meta = Dump(Metadata(table, options));
    meta.pop_back();  // the closing brace: the data follows
    out += meta;
    out += ",\n\"data\":[\n";

    std::vector<std::string> keys;
    // Dump quotes and escapes the name just as in the schema, so row keys and field names agree.
    for (const TableColumn& column : table.columns)
        keys.push_back("," + Dump(column.label.column) + ":");
    const std::uint64_t rows = table.RowCount();
    // The second argument counts full blocks of rows: 5000 rows give 4, and fewer than 1024 give
    // 0.
    const unsigned threads =
        ThreadsFor(options.threads, static_cast<std::size_t>(rows / kRowsPerThread));
    const std::vector<std::vector<TableRun>> stretches = SplitRows(table, threads);
    std::vector<std::string> texts(stretches.size());
    // Each task writes only its own element of `texts` and just reads the table and the keys.
    RunInParallel(stretches.size(), threads, [&](std::size_t s) {
        AppendRows(table, stretches[s], keys, options.times, texts[s]);
    });
    for (const std::string& text : texts)
        out += text;
    // The text now ends in "},\n", so the comma is the second character from the end. Without rows
    // it ends in "[\n", and the same erase would take the bracket.
    if (rows > 0)
        out.erase(out.size() - 2, 1);  // the comma after the last row
    out += "]}\n";
}

}  // namespace vs
