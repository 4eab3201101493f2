// How a subcommand of `vaultscan` is built. Each command's own file adds it to the app with
// Add<Command>(app): its options, bound to state that its runner keeps, and the runner that
// `vaultscan` calls once the command line is parsed. The program walks a table of them
// (vaultscan_app.cpp), and gives each command its exit-status list from the one status table.
#pragma once

#include <functional>
#include <string>

#include "cli/exit_status.h"

namespace CLI {
class App;
}

namespace vs::cli {

struct Command {
    CLI::App* app = nullptr;
    std::function<ExitStatus()> run;
    // The --tz of the command, or null: the runner runs with the process's zone set to it.
    const std::string* zone = nullptr;
};

using AddCommand = Command (*)(CLI::App& app);

inline constexpr const char* kZoneHelp =
    "The time zone the logger was launched in, an IANA name such as Europe/Berlin (default: "
    "this machine's zone): its clock counts from 1980-01-01 00:00 standard time of that zone";

// --tz ZONE: a zone of the time-zone database, checked as the command line is read.
void AddZoneOption(CLI::App& command, std::string& zone, const char* help = kZoneHelp);

}  // namespace vs::cli
