// What the commands that talk to the logger share: the --port option and reading it.
#pragma once

#include <string>

#include "link/port_name.h"

namespace CLI {
class App;
}

namespace vs::cli {

// The required PORT of a subcommand, given as its first argument or as -p,--port PORT.
void AddPortOption(CLI::App& command, std::string& port);

// The port named by the option, or false after saying why on stderr.
bool ReadPortOption(const std::string& text, ResolvedPort& port);

}  // namespace vs::cli
