// Texts on their way to a terminal: their width in columns and padding to a width. Texts from
// archives go through PrintableText (text_encoding.h) first.
#pragma once

#include <string>
#include <string_view>

#include "archive/text_encoding.h"

namespace vs::cli {

// Columns the UTF-8 text takes on a terminal, counting one per character.
std::size_t DisplayWidth(std::string_view text);

// `text` followed by spaces up to `width` columns.
std::string PadRight(std::string_view text, std::size_t width);

// The width of the terminal on `fd`, 80 when it does not say.
std::size_t TerminalColumns(int fd);

// Whether `fd` is a terminal that takes escape codes (cursor movement, clearing a line): any
// but one whose TERM is unset or "dumb", such as an editor's shell buffer.
bool TerminalTakesEscapes(int fd);

}  // namespace vs::cli
