/*
 * Streams a sample table into an .xlsx workbook through libxlsxwriter. WriteXlsx opens the
 * workbook, has Sheets write the data and then the facts, and closes it, which is when the file is
 * put together. The data sheets are filled strictly top to bottom, because in constant-memory mode
 * a row can't be written again once a later one has begun. Column widths grow in widths_ as cells
 * are written and are applied when a sheet is finished.
 */
#include "archive/xlsx_writer.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "archive/value_text.h"

namespace vs {

namespace {

// Width in characters of a UTF-8 text: its code points.
std::size_t TextWidth(std::string_view text) {
    // Counts the bytes that are not UTF-8 continuation bytes (binary 10xxxxxx): "°C" is C2 B0 43,
    // where B0 is skipped, so its width is 2.
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

double ColumnWidth(std::size_t characters) {
    // Two characters of margin, held between 8 and 60: 3 characters give 8, 19 give 21, and 100
    // give 60.
    return static_cast<double>(std::clamp<std::size_t>(characters + 2, 8, 60));
}

// The value as the CSV shows it ("%g"), so that both files hold the same numbers.
double ShownValue(float value) {
    // Widening the float directly would store 0.1 as 0.10000000149; going through the text "0.1"
    // and back gives the double nearest to 0.1. If the text didn't parse, `shown` would keep the
    // widened value.
    std::string text;
    AppendValueText(value, text);
    double shown = value;
    std::from_chars(text.data(), text.data() + text.size(), shown);
    return shown;
}

// Holds the state of the data sheet being filled: its handle, next row and column widths. It keeps
// references to the table and the options, so both must outlive it. The sheets and formats belong
// to the workbook, which frees them on closing.
class Sheets {
public:
    Sheets(lxw_workbook* workbook, const SampleTable& table, const TableTextOptions& options)
        : workbook_(workbook), table_(table), options_(options) {
        heading_ = workbook_add_format(workbook_);
        format_set_bold(heading_);
        time_ = workbook_add_format(workbook_);
        // Intervals count half seconds, so an odd one (3 is 1.5 s) puts samples on half seconds.
        // One such deployment gives every time cell the format with a decimal, which is two
        // characters wider: 21 instead of 19.
        const bool halves =
            std::any_of(table.deployments.begin(), table.deployments.end(),
                        [](const TableDeployment& d) { return d.interval % 2 != 0; });
        format_set_num_format(time_, halves ? "yyyy-mm-dd hh:mm:ss.0" : "yyyy-mm-dd hh:mm:ss");
        timeWidth_ = halves ? 21 : 19;
    }

    void WriteData() {
        ForEachRow(table_, table_.runs, [&](const TableRow& row) {
            // Row 0 is the heading, so row_ is also the number of the data row about to be
            // written. The sheet is full once row_ passes kSheetDataRows; the first row of the
            // table finds no sheet at all and opens one here.
            if (sheet_ == nullptr || row_ > kSheetDataRows)
                NewDataSheet();
            lxw_col_t c = 0;
            if (table_.deploymentColumn)
                Number(c++, table_.deployments[row.deployment].deployment);
            Number(c++, static_cast<double>(row.number));
            std::tm civil{};
            if (CivilTime(row.time, options_.times, civil)) {
                // std::tm counts years from 1900 and months from 0, while lxw_datetime takes the
                // calendar numbers. The half second, which std::tm can't hold, is added to the
                // seconds.
                lxw_datetime when{civil.tm_year + 1900, civil.tm_mon + 1,
                                  civil.tm_mday,        civil.tm_hour,
                                  civil.tm_min,         civil.tm_sec + 0.5 * row.halfSecond};
                worksheet_write_datetime(sheet_, row_, c, &when, time_);
            } else {
                worksheet_write_string(sheet_, row_, c, kOutOfRangeTime, nullptr);
            }
            ++c;
            for (std::size_t k = 0; k < row.values.size(); ++k, ++c) {
                // A value that is not finite leaves its cell empty; `c` still moves on, so the
                // later values stay under their headings.
                if (std::isfinite(row.values[k]))
                    Number(c, ShownValue(row.values[k]));
            }
            ++row_;
        });
        // A table without rows still gets a "Data" sheet with its headings.
        if (sheet_ == nullptr)
            NewDataSheet();
        // NewDataSheet finishes only the sheet before it, so the last one has to be finished here.
        FinishDataSheet();
    }

    void WriteFacts() {
        lxw_worksheet* sheet = workbook_add_worksheet(workbook_, "Facts");
        const char* headings[] = {"Serial",  "Deployment", "Description", "Logger", "Interval (s)",
                                  "Samples", "Zone",       "Checked",     "File"};
        // One width per heading, in column order; the lambdas below index it by column, so a new
        // column needs its heading too.
        std::vector<std::size_t> widths;
        for (lxw_col_t c = 0; c < std::size(headings); ++c) {
            worksheet_write_string(sheet, 0, c, headings[c], heading_);
            widths.push_back(TextWidth(headings[c]));
        }
        const std::string zone = options_.times == TimeBase::kUtc ? "UTC" : options_.zone;
        lxw_row_t r = 1;
        for (const TableDeployment& d : table_.deployments) {
            const auto text = [&](lxw_col_t c, const std::string& value) {
                worksheet_write_string(sheet, r, c, value.c_str(), nullptr);
                widths[c] = std::max(widths[c], TextWidth(value));
            };
            const auto number = [&](lxw_col_t c, double value) {
                worksheet_write_number(sheet, r, c, value, nullptr);
                // Numbers aren't measured here: 10 characters is taken as enough for them.
                widths[c] = std::max<std::size_t>(widths[c], 10);
            };
            number(0, d.serial);
            number(1, d.deployment);
            text(2, d.description);
            text(3, d.loggerText);
            // Half seconds to seconds: 3 becomes 1.5.
            number(4, d.interval / 2.0);
            number(5, d.points);
            text(6, zone);
            text(7, d.checked);
            text(8, d.file);
            ++r;
        }
        for (lxw_col_t c = 0; c < widths.size(); ++c)
            worksheet_set_column(sheet, c, c, ColumnWidth(widths[c]), nullptr);
        worksheet_freeze_panes(sheet, 1, 0);
    }

private:
    // Writes into the current row, so a sheet must be open. The width comes from the shortest text
    // that reads back as the same double, at most 24 characters, so the buffer is large enough and
    // the result needs no error check.
    void Number(lxw_col_t c, double value) {
        worksheet_write_number(sheet_, row_, c, value, nullptr);
        char buffer[32];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
        widths_[c] = std::max(widths_[c], static_cast<std::size_t>(end - buffer));
    }

    void NewDataSheet() {
        // Must come first: it applies widths_ to the old sheet, and both sheet_ and widths_ are
        // replaced below.
        FinishDataSheet();
        ++sheets_;
        const std::string name = sheets_ == 1 ? "Data" : "Data " + std::to_string(sheets_);
        sheet_ = workbook_add_worksheet(workbook_, name.c_str());
        std::vector<std::string> headings;
        if (table_.deploymentColumn)
            headings.emplace_back("Deployment");
        headings.emplace_back("Sample");
        headings.emplace_back("Time");
        // Time is the last heading so far: column 1, or 2 when there is a deployment column.
        timeColumn_ = static_cast<lxw_col_t>(headings.size() - 1);
        for (const TableColumn& column : table_.columns)
            headings.push_back(column.label.column);
        widths_.assign(headings.size(), 0);
        for (lxw_col_t c = 0; c < headings.size(); ++c) {
            worksheet_write_string(sheet_, 0, c, headings[c].c_str(), heading_);
            widths_[c] = TextWidth(headings[c]);
        }
        // WriteData doesn't measure the time cells, so the column gets the width of their format
        // up front.
        widths_[timeColumn_] = std::max(widths_[timeColumn_], timeWidth_);
        worksheet_freeze_panes(sheet_, 1, 0);
        row_ = 1;
    }

    // Applies the widths, which are known only after the sheet's last row. Does nothing before the
    // first sheet exists.
    void FinishDataSheet() {
        if (sheet_ == nullptr)
            return;
        for (lxw_col_t c = 0; c < widths_.size(); ++c)
            worksheet_set_column(sheet_, c, c, ColumnWidth(widths_[c]), nullptr);
    }

    lxw_workbook* workbook_;
    const SampleTable& table_;
    const TableTextOptions& options_;
    lxw_format* heading_ = nullptr;
    lxw_format* time_ = nullptr;
    std::size_t timeWidth_ = 19;
    lxw_worksheet* sheet_ = nullptr;
    int sheets_ = 0;
    // The next row to write, counted from 0 as libxlsxwriter does.
    lxw_row_t row_ = 0;
    lxw_col_t timeColumn_ = 0;
    std::vector<std::size_t> widths_;
};

}  // namespace

bool WriteXlsx(const SampleTable& table, const TableTextOptions& options, const std::string& path,
               std::string& message) {
    // Rows go to the file as they are written rather than being kept for the whole table.
    lxw_workbook_options settings{};
    settings.constant_memory = LXW_TRUE;
    // Lets the file and its parts grow beyond the 4 GB limit of plain zip.
    settings.use_zip64 = LXW_TRUE;
    lxw_workbook* workbook = workbook_new_opt(path.c_str(), &settings);
    if (workbook == nullptr) {
        message = "cannot create the workbook " + path;
        return false;
    }
    Sheets sheets(workbook, table, options);
    sheets.WriteData();
    sheets.WriteFacts();
    // Closing assembles the file and frees the workbook even when it fails, so `workbook` and
    // `sheets` must not be used after it.
    const lxw_error error = workbook_close(workbook);
    if (error != LXW_NO_ERROR) {
        message = "cannot write the workbook " + path + ": " + lxw_strerror(error);
        return false;
    }
    return true;
}

}  // namespace vs
