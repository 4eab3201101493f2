// Texts from the logger (logger text, description, a layout block's own names) are 8-bit and
// carry no word on their encoding. Every front end reads them the same way, so that a name
// looks alike in the table, the export and a file name.
#pragma once

#include <string>
#include <string_view>

namespace vs {

// Valid UTF-8 is kept as it is; any other text is taken as Latin-1.
std::string TextToUtf8(std::string_view text);

// C0 controls, DEL and C1 controls (U+0080 to U+009F).
bool IsControlCharacter(char32_t character);

// The embeddings, overrides and isolates of bidirectional text (U+202A to U+202E, U+2066 to
// U+2069). Invisible themselves, they reorder what follows them: "abc\u202Efdp.exe" shows as
// "abcexe.pdf".
bool IsDirectionControl(char32_t character);

// The text as TextToUtf8 reads it, with every control character and direction control
// replaced by U+FFFD: the form in which a text from a file is shown anywhere, on a terminal,
// in an export or a report. An escape or bell byte from a file could otherwise move a
// terminal's cursor, recolour it, or end up in someone's spreadsheet, and a direction control
// make a name read as another.
std::string PrintableText(std::string_view text);

}  // namespace vs
