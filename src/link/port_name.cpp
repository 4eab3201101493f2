/*
 * Turns typed text into a port number and device path. Digits, bare or after COM in either case,
 * are looked up in the factory's directory; other text is registered there as a path unless it is
 * the program's own terminal. The error text is written only on failure.
 */
#include "link/port_name.h"

#include <sys/stat.h>

#include <cctype>

#include "core/own_terminal.h"

namespace vs {

namespace {

bool IsDigits(const std::string& text) {
    if (text.empty())
        return false;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

bool StartsWithCom(const std::string& text) {
    return text.size() >= 3 && std::toupper(static_cast<unsigned char>(text[0])) == 'C' &&
           std::toupper(static_cast<unsigned char>(text[1])) == 'O' &&
           std::toupper(static_cast<unsigned char>(text[2])) == 'M';
}

}  // namespace

bool ResolvePortName(const std::string& text, ResolvedPort& port, std::string& error) {
    std::string digits;
    if (IsDigits(text)) {
        digits = text;
    } else if (StartsWithCom(text) && IsDigits(text.substr(3))) {
        // "com3" leaves "3", while "COM" alone leaves digits empty and goes on as a device path.
        digits = text.substr(3);
    }
    if (!digits.empty()) {
        // "COM10", "0" and "01" all stop here, although the directory itself holds numbers up to
        // 99.
        if (digits.size() != 1 || digits[0] == '0') {
            error = "port " + text + " does not exist: use COM1 to COM9, 1 to 9, or a device path";
            return false;
        }
        port.number = static_cast<std::uint16_t>(digits[0] - '0');
        port.device = port.ports.Directory().Device(port.number);
        return true;
    }
    if (text.empty()) {
        error = "the port is empty";
        return false;
    }
    // Said before anything else happens (a question, a download's checks), not only when the
    // port is opened.
    struct stat status {};
    // A path that stat cannot examine is not refused here; it goes on to be registered.
    if (::stat(text.c_str(), &status) == 0 && S_ISCHR(status.st_mode) &&
        IsOwnTerminal(status.st_rdev)) {
        error = DescribeOpenError(OwnTerminalError(text));
        return false;
    }
    port.number = port.ports.Directory().Register(text);
    if (port.number == 0) {
        error = "no port number is free for " + text;
        return false;
    }
    port.device = text;
    return true;
}

}  // namespace vs
