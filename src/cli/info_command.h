// `vaultscan info FILE...`: what a saved archive holds, for a person or (--json) a program.
#pragma once

#include "cli/command.h"
#include "cli/file_inputs.h"

namespace vs::cli {

struct InfoOptions : FileInputs {};

Command AddInfoCommand(CLI::App& app);
ExitStatus RunInfo(const InfoOptions& options);

}  // namespace vs::cli
