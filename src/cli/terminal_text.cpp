/*
 * Measures and pads text by characters rather than bytes, and asks the system what a terminal can
 * do.
 */
#include "cli/terminal_text.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace vs::cli {

std::size_t DisplayWidth(std::string_view text) {
    std::size_t width = 0;
    for (char c : text) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so "é", two
        // bytes long, has width 1.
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

std::size_t TerminalColumns(int fd) {
    winsize size{};
    // A terminal can answer with 0 columns, which is treated like no answer.
    if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

bool TerminalTakesEscapes(int fd) {
    const char* term = std::getenv("TERM");
    return ::isatty(fd) && term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

}  // namespace vs::cli
