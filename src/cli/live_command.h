// `vaultscan live --port PORT`: the logger's current readings in engineering units, one line
// per reading (an aligned line that updates in place on a terminal, or JSON Lines), until
// --count readings or Ctrl-C; then the conversation is ended so that the logger is at 1200
// baud again. Times are the PC's clock in the process's zone (--tz, set by the caller).
#pragma once

#include <string>

#include "cli/command.h"

namespace vs::cli {

struct LiveOptions {
    std::string port;
    int count = 0;       // 0: until Ctrl-C
    double every = 1.0;  // seconds from one reading to the next
    bool json = false;
    std::string zone;
};

Command AddLiveCommand(CLI::App& app);
ExitStatus RunLive(const LiveOptions& options);

}  // namespace vs::cli
