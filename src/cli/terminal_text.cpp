#include "cli/terminal_text.h"

#include "workflow/text_encoding.h"

namespace vs::cli {

std::string PrintableText(std::string_view text) {
    const std::string utf8 = TextToUtf8(text);
    std::string shown;
    shown.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        const bool c0 = byte < 0x20 || byte == 0x7F;
        // U+0080..U+009F are C2 80..C2 9F in UTF-8.
        const bool c1 =
            byte == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) < 0xA0;
        if (c0 || c1) {
            shown += "\xEF\xBF\xBD";
            if (c1)
                ++i;
        } else {
            shown += utf8[i];
        }
    }
    return shown;
}

std::size_t DisplayWidth(std::string_view text) {
    std::size_t width = 0;
    for (char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0u) != 0x80u)
            ++width;
    }
    return width;
}

std::string PadRight(std::string_view text, std::size_t width) {
    std::string padded(text);
    const std::size_t used = DisplayWidth(text);
    if (used < width)
        padded.append(width - used, ' ');
    return padded;
}

}  // namespace vs::cli
