// A plain text table for the terminal: a heading row and left-aligned columns two spaces
// apart, each as wide as its widest cell. The last column is not padded.
#pragma once

#include <string>
#include <vector>

namespace vs::cli {

using TextRow = std::vector<std::string>;

std::string FormatTable(const TextRow& headings, const std::vector<TextRow>& rows);

}  // namespace vs::cli
