#include "archive/csv_writer.h"

#include <charconv>
#include <cmath>

#include "archive/parallel_work.h"
#include "archive/value_text.h"

namespace vs {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// Rows a thread writes at least: below that, starting threads costs more than it saves.
constexpr std::uint64_t kRowsPerThread = 1024;

void AppendUnsigned(std::uint64_t value, std::string& out) {
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out.append(buffer, end);
}

// A text cell. A spreadsheet takes a cell that starts with one of these as a formula (one that
// can run commands), so such a cell gets a leading apostrophe, which spreadsheets show as
// text. Then RFC 4180: a field holding the delimiter, a quote or a line break is quoted,
// quotes doubled.
void AppendTextField(std::string_view field, char delimiter, std::string& out) {
    std::string cell;
    if (!field.empty() &&
        std::string_view("=+-@\t\r").find(field.front()) != std::string_view::npos)
        cell = "'";
    cell.append(field);
    const char special[] = {delimiter, '"', '\r', '\n', '\0'};
    if (cell.find_first_of(special) == std::string::npos) {
        out.append(cell);
        return;
    }
    out.push_back('"');
    for (char c : cell) {
        if (c == '"')
            out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

void AppendValue(float value, char decimal, ValueTextCache& texts, std::string& out) {
    if (!std::isfinite(value))
        return;
    const std::size_t start = out.size();
    texts.Append(value, out);
    if (decimal != '.') {
        for (std::size_t i = start; i < out.size(); ++i) {
            if (out[i] == '.')
                out[i] = decimal;
        }
    }
}

void AppendHeading(const SampleTable& table, const CsvStyle& style, std::string& out) {
    const char d = style.delimiter;
    if (table.deploymentColumn) {
        out += "Deployment";
        out += d;
    }
    out += "Sample";
    out += d;
    out += "Time";
    if (style.excel) {
        out += d;
        out += "Date Time";
    }
    for (const TableColumn& column : table.columns) {
        out += d;
        AppendTextField(column.label.column, d, out);
    }
    out += '\n';
}

void AppendRows(const SampleTable& table, std::span<const TableRun> runs, const CsvStyle& style,
                TimeBase base, std::string& out) {
    const char d = style.delimiter;
    IsoTimeFormatter times(base);
    std::vector<ValueTextCache> texts(table.columns.size());
    ForEachRow(table, runs, [&](const TableRow& row) {
        if (table.deploymentColumn) {
            AppendUnsigned(table.deployments[row.deployment].deployment, out);
            out += d;
        }
        AppendUnsigned(row.number, out);
        out += d;
        const std::size_t iso = out.size();
        times.Append(row.time, row.halfSecond, out);
        if (style.excel) {
            // The ISO text without its "T" and its offset: "YYYY-MM-DD HH:MM:SS[.5]".
            out += d;
            const std::size_t length = out.size() - 1 - iso;
            if (length > 19 && out[iso + 10] == 'T') {
                out.append(out, iso, 19);
                out[out.size() - 9] = ' ';
                if (row.halfSecond != 0)
                    out += style.decimal == ',' ? ",5" : ".5";
            } else {
                out.append(out, iso, length);
            }
        }
        for (std::size_t c = 0; c < row.values.size(); ++c) {
            out += d;
            AppendValue(row.values[c], style.decimal, texts[c], out);
        }
        out += '\n';
    });
}

}  // namespace

std::string CsvStyleProblem(const CsvStyle& style) {
    if (style.delimiter != ',' && style.delimiter != ';' && style.delimiter != '\t')
        return "the delimiter must be ',', ';' or a tab";
    if (style.decimal != '.' && style.decimal != ',')
        return "the decimal mark must be '.' or ','";
    if (style.delimiter == style.decimal)
        return "the delimiter and the decimal mark must differ (--delimiter ';' goes with "
               "--decimal ',')";
    return {};
}

void WriteCsv(const SampleTable& table, const CsvStyle& style, const TableTextOptions& options,
              std::string& out) {
    const std::uint64_t rows = table.RowCount();
    const std::size_t rowSize = 40 + table.columns.size() * 10 + (style.excel ? 24 : 0);
    if (style.excel)
        out += kByteOrderMark;
    AppendHeading(table, style, out);

    const unsigned threads =
        ThreadsFor(options.threads, static_cast<std::size_t>(rows / kRowsPerThread));
    if (threads <= 1) {
        out.reserve(out.size() + rows * rowSize);
        AppendRows(table, table.runs, style, options.times, out);
        return;
    }
    // Each thread writes a stretch of rows into a text of its own; they are joined in order.
    const std::vector<std::vector<TableRun>> stretches = SplitRows(table, threads);
    std::vector<std::string> texts(stretches.size());
    RunInParallel(stretches.size(), threads, [&](std::size_t s) {
        texts[s].reserve(rows / stretches.size() * rowSize);
        AppendRows(table, stretches[s], style, options.times, texts[s]);
    });
    std::size_t total = out.size();
    for (const std::string& text : texts)
        total += text.size();
    out.reserve(total);
    for (std::string& text : texts) {
        out += text;
        std::string().swap(text);
    }
}

}  // namespace vs
