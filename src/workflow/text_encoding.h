// Texts from the logger (logger text, description, a layout block's own names) are 8-bit and
// carry no word on their encoding. Every front end reads them the same way, so that a name
// looks alike in the table, the export and a file name.
#pragma once

#include <string>
#include <string_view>

namespace vs {

// Valid UTF-8 is kept as it is; any other text is taken as Latin-1.
std::string TextToUtf8(std::string_view text);

}  // namespace vs
