// What the commands that talk to the logger share: the --port option and reading it, and the
// line trace (vaultscan --trace FILE) that every port they open writes to.
#pragma once

#include <string>

#include "link/port_name.h"

namespace CLI {
class App;
}

namespace vs::cli {

// The required PORT of a subcommand, given as its first argument or as -p,--port PORT.
void AddPortOption(CLI::App& command, std::string& port);

// Whether `command` talks to the logger (has a port).
bool TalksToLogger(const CLI::App& command);

// The port named by the option, or false after saying why on stderr. Its ports write to the
// line trace once one has been started.
bool ReadPortOption(const std::string& text, ResolvedPort& port);

// Starts the line trace into `path`, replacing a file there (never an archive, and never a
// device other than a FIFO, /dev/null or this terminal). False after saying why on stderr.
bool StartLineTrace(const std::string& path);
// Ends the trace, if one was started. False after saying why on stderr when not all of it
// could be written.
bool FinishLineTrace();

}  // namespace vs::cli
