#include "workflow/text_encoding.h"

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

}  // namespace vs
