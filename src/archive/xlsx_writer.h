// A table as a spreadsheet workbook (.xlsx): a "Data" sheet with real date-times in the
// table's zone, numbers as numbers and the heading row frozen, and a "Facts" sheet with a row
// per deployment (serial, deployment, description, logger, interval, samples, zone, how its
// copy was checked, file). A sheet holds at most 1,048,576 rows; a longer table goes on in
// "Data 2", "Data 3", ..., each with its heading. Columns are as wide as their texts.
#pragma once

#include <string>

#include "archive/sample_table.h"
#include "archive/table_text.h"

namespace vs {

// The most data rows of one sheet, below its heading row.
inline constexpr std::uint32_t kSheetDataRows = 1048575;

// Writes the workbook to `path` (which it creates or truncates: the caller chooses a
// temporary name and renames it). False with `message` set, in words, when it failed.
bool WriteXlsx(const SampleTable& table, const TableTextOptions& options, const std::string& path,
               std::string& message);

}  // namespace vs
