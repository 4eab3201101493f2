/*
 * Lays out rows of text in aligned columns, measuring the headings and all rows before the first
 * line is written.
 */
#include "cli/text_table.h"

#include <algorithm>

#include "cli/terminal_text.h"

namespace vs::cli {

std::string FormatTable(const TextRow& headings, const std::vector<TextRow>& rows) {
    std::vector<std::size_t> widths(headings.size(), 0);
    const auto measure = [&](const TextRow& row) {
        // The headings fix the number of columns: cells beyond them are ignored, and a short row
        // is filled with empty cells below.
        for (std::size_t c = 0; c < row.size() && c < widths.size(); ++c) {
            widths[c] = std::max(widths[c], DisplayWidth(row[c]));
        }
    };
    measure(headings);
    for (const TextRow& row : rows)
        measure(row);

    std::string text;
    const auto emit = [&](const TextRow& row) {
        std::string line;
        for (std::size_t c = 0; c < widths.size(); ++c) {
            const std::string cell = c < row.size() ? row[c] : std::string();
            // Columns are two spaces apart: a widest cell of 5 gives a field of 7.
            line += c + 1 < widths.size() ? PadRight(cell, widths[c] + 2) : cell;
        }
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        text += line + "\n";
    };
    emit(headings);
    for (const TextRow& row : rows)
        emit(row);
    return text;
}

}  // namespace vs::cli
