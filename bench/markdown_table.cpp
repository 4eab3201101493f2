/*
 * Lays out markdown tables whose columns also line up as plain text, and formats the numbers for
 * their cells. Text goes over the rows twice, because a column's width is known only after its
 * widest cell has been measured.
 */
#include "markdown_table.h"

#include <algorithm>
#include <cstdio>

namespace vs::bench {

namespace {

// Display width: the degree sign and other UTF-8 sequences count once.
std::size_t Width(const std::string& text) {
    // Skips UTF-8 continuation bytes, which have the form 10xxxxxx: "°C" is three bytes but two
    // wide.
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

}  // namespace

std::string MarkdownTable::Text() const {
    // The header fixes the number of columns: surplus cells in a row are dropped and absent ones
    // come out blank. Three is the least width, giving at least five dashes in the rule.
    std::vector<std::size_t> widths(header_.size(), 3);
    const auto measure = [&](const std::vector<std::string>& row) {
        for (std::size_t i = 0; i < row.size() && i < widths.size(); ++i) {
            widths[i] = std::max(widths[i], Width(row[i]));
        }
    };
    measure(header_);
    for (const auto& row : rows_)
        measure(row);

    std::string text;
    const auto line = [&](const std::vector<std::string>& row) {
        text += '|';
        for (std::size_t i = 0; i < widths.size(); ++i) {
            const std::string cell = i < row.size() ? row[i] : std::string();
            // The subtraction cannot wrap, since every cell written here was measured before.
            text += ' ' + cell + std::string(widths[i] - Width(cell), ' ') + " |";
        }
        text += '\n';
    };
    line(header_);
    text += '|';
    for (std::size_t w : widths)
        text += std::string(w + 2, '-') + '|';
    text += '\n';
    for (const auto& row : rows_)
        line(row);
    return text;
}

std::string Fixed(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

// 456700 becomes "456.7 k" and 12300000 becomes "12.30 M".
std::string Scaled(double value) {
    if (value >= 1e6)
        return Fixed(value / 1e6, 2) + " M";
    if (value >= 1e3)
        return Fixed(value / 1e3, 1) + " k";
    return Fixed(value, 0);
}

}  // namespace vs::bench
