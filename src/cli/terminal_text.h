// Texts from archives on their way to a terminal. A logger text or description is untrusted:
// its control characters could move the cursor or recolour the terminal, so they are shown
// as U+FFFD instead.
#pragma once

#include <string>
#include <string_view>

namespace vs::cli {

// UTF-8 (Latin-1 taken where the text is not UTF-8) with C0, DEL and C1 controls replaced.
std::string PrintableText(std::string_view text);

// Columns the UTF-8 text takes on a terminal, counting one per character.
std::size_t DisplayWidth(std::string_view text);

// `text` followed by spaces up to `width` columns.
std::string PadRight(std::string_view text, std::size_t width);

}  // namespace vs::cli
