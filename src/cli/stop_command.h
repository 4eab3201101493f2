// `vaultscan stop --port PORT`: stops the logger's recording (46). Its archives stay on it.
#pragma once

#include <string>

#include "cli/exit_status.h"

namespace CLI {
class App;
}

namespace vs::cli {

struct StopOptions {
    std::string port;
    bool yes = false;
};

CLI::App* AddStopCommand(CLI::App& app, StopOptions& options);
ExitStatus RunStop(const StopOptions& options);

}  // namespace vs::cli
