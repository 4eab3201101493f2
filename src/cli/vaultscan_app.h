// The `vaultscan` command line: subcommands info, export, get, ports, live, stop and launch.
// Data goes to stdout, messages and progress to stderr; the exit status tells what happened
// (exit_status.h).
#pragma once

namespace vs::cli {

int RunVaultscan(int argc, char** argv);

}  // namespace vs::cli
