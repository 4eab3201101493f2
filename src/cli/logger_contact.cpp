#include "cli/logger_contact.h"

#include <cstdio>

#include <CLI/CLI.hpp>

#include "cli/terminal_text.h"

namespace vs::cli {

void AddPortOption(CLI::App& command, std::string& port) {
    command
        .add_option("PORT,-p,--port", port,
                    "COM1 to COM9, 1 to 9 (ttyS0 to ttyS8), or a device path such as "
                    "/dev/ttyUSB0")
        ->required()
        ->type_name("PORT");
}

bool ReadPortOption(const std::string& text, ResolvedPort& port) {
    std::string message;
    if (ResolvePortName(text, port, message))
        return true;
    std::fprintf(stderr, "vaultscan: --port: %s\n", PrintableText(message).c_str());
    return false;
}

}  // namespace vs::cli
