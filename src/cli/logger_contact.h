// What the commands that talk to the logger share: the --port option, reading it, and why
// the logger could not be talked to, in words.
#pragma once

#include <cstdint>
#include <string>

#include "cli/port_argument.h"
#include "core/result_code.h"

namespace CLI {
class App;
}

namespace vs::cli {

// The required -p,--port PORT option of a subcommand.
void AddPortOption(CLI::App& command, std::string& port);

// The port named by the option, or false after saying why on stderr.
bool ReadPortOption(const std::string& text, PortChoice& port);

// The result code's meaning, and what went wrong opening the port when that was the cause.
std::string LoggerProblem(ResultCode result, std::uint16_t port);

}  // namespace vs::cli
