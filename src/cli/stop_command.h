// `vaultscan stop --port PORT`: stops the logger's recording (46). Its archives stay on it.
#pragma once

#include <string>

#include "cli/command.h"

namespace vs::cli {

struct StopOptions {
    std::string port;
    bool yes = false;
};

Command AddStopCommand(CLI::App& app);
ExitStatus RunStop(const StopOptions& options);

}  // namespace vs::cli
