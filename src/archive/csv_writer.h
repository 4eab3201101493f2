// A table as CSV: "Sample,Time,<column>...", with "Deployment" first for a series; times in
// ISO 8601, values as "%g" (value_text.h). A value that is not a finite number, and a column
// that a deployment does not have, is an empty field. A text cell never starts like a
// spreadsheet formula.
//
// For spreadsheets: `excel` starts the file with a UTF-8 byte-order mark (without it a
// spreadsheet reads "°C" as "Â°C") and adds a "Date Time" column beside the ISO time,
// "YYYY-MM-DD HH:MM:SS" in the same zone, which spreadsheets take for a date; and locales
// that write a decimal comma get ';' between fields and ',' in numbers.
#pragma once

#include <string>

#include "archive/sample_table.h"
#include "archive/table_text.h"

namespace vs {

struct CsvStyle {
    bool excel = false;
    char delimiter = ',';  // ',', ';' or a tab
    char decimal = '.';    // '.' or ','
};

// Why a style cannot be written, in words for the user; empty when it can.
std::string CsvStyleProblem(const CsvStyle& style);

// Appends the table to `out`. The style must have no problem.
void WriteCsv(const SampleTable& table, const CsvStyle& style, const TableTextOptions& options,
              std::string& out);

}  // namespace vs
