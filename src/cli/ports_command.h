// `vaultscan ports`: the serial devices a logger could be on, and whether this user may use
// them.
#pragma once

#include "cli/command.h"

namespace vs::cli {

struct PortsOptions {
    bool json = false;
};

Command AddPortsCommand(CLI::App& app);
ExitStatus RunPorts(const PortsOptions& options);

}  // namespace vs::cli
