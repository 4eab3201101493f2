#include "archive/text_encoding.h"

#include <iterator>

#include <utf8.h>

namespace vs {

std::string TextToUtf8(std::string_view text) {
    // The check refuses overlong forms, surrogates and truncated sequences as well.
    if (utf8::is_valid(text.begin(), text.end()))
        return std::string(text);
    std::string converted;
    converted.reserve(text.size() * 2);
    // Latin-1 is the first 256 code points, all of them valid, so the unchecked form does.
    for (char c : text)
        utf8::unchecked::append(static_cast<unsigned char>(c), std::back_inserter(converted));
    return converted;
}

bool IsControlCharacter(char32_t character) {
    return character < 0x20 || (character >= 0x7F && character <= 0x9F);
}

bool IsDirectionControl(char32_t character) {
    return (character >= 0x202A && character <= 0x202E) ||
           (character >= 0x2066 && character <= 0x2069);
}

std::string PrintableText(std::string_view text) {
    const std::string utf8 = TextToUtf8(text);
    std::string shown;
    shown.reserve(utf8.size());
    for (auto next = utf8.begin(); next != utf8.end();) {
        const auto character = next;
        const char32_t code = utf8::unchecked::next(next);
        if (IsControlCharacter(code) || IsDirectionControl(code)) {
            shown += "\xEF\xBF\xBD";  // U+FFFD REPLACEMENT CHARACTER
        } else {
            shown.append(character, next);
        }
    }
    return shown;
}

}  // namespace vs
