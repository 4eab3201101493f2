// `vaultscan ports`: the serial devices a logger could be on, and whether this user may use
// them.
#pragma once

#include "cli/exit_status.h"

namespace vs::cli {

struct PortsOptions {
    bool json = false;
};

ExitStatus RunPorts(const PortsOptions& options);

}  // namespace vs::cli
