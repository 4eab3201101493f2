#include "cli/logger_contact.h"

#include <cstdio>

#include <CLI/CLI.hpp>

#include "cli/terminal_text.h"
#include "link/comm_port.h"

namespace vs::cli {

void AddPortOption(CLI::App& command, std::string& port) {
    command
        .add_option("-p,--port", port,
                    "COM1 to COM9, 1 to 9 (ttyS0 to ttyS8), or a device path such as "
                    "/dev/ttyUSB0")
        ->required()
        ->type_name("PORT");
}

bool ReadPortOption(const std::string& text, PortChoice& port) {
    std::string message;
    if (ParsePortArgument(text, port, message))
        return true;
    std::fprintf(stderr, "vaultscan: --port: %s\n", PrintableText(message).c_str());
    return false;
}

std::string LoggerProblem(ResultCode result, std::uint16_t port) {
    std::string text =
        "error " + std::to_string(result) + ": " + std::string(ResultCodeMeaning(result));
    const PortOpenError open = LastOpenError(port);
    if (open.failure != OpenFailure::kNone)
        text += "; " + DescribeOpenError(open);
    return text;
}

}  // namespace vs::cli
