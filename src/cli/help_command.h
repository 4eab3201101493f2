// `vaultscan help [COMMAND]`: the program's help, or a command's, as --help gives it.
#pragma once

#include <string>
#include <vector>

#include "cli/command.h"

namespace vs::cli {

Command AddHelpCommand(CLI::App& app);

// The commands of the program, in the order its help lists them.
std::vector<std::string> CommandNames(const CLI::App& app);

// "info, export, get, ...".
std::string CommandList(const CLI::App& app);

// "vaultscan: unknown command 'xx'; did you mean 'get'?" and the list of the commands.
void ExplainUnknownCommand(const CLI::App& app, const std::string& typed);

}  // namespace vs::cli
