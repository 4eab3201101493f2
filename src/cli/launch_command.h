// `vaultscan launch --port PORT --out DIR`: saves every archive of the logger into DIR (the
// `get` run), and only when all are there, proven, and the logger has been stopped and its
// current archive saved in full (safe_launch.h), starts the logger's next deployment with the
// current one's launch parameters, changed by the options; then shows the new deployment as
// the logger reports it. Stop signals wait while the launch parameters are sent.
#pragma once

#include <optional>
#include <string>

#include "cli/command.h"

namespace vs::cli {

struct LaunchOptions {
    std::string port;
    std::string folder;
    std::optional<std::string> description;
    std::string interval;  // DURATION texts, checked by RunLaunch
    std::string start;
    std::string delay;
    std::string channels;
    bool wrap = false;
    bool noWrap = false;
    bool yes = false;
    std::string library;  // the archive library; empty for the default
    std::string zone;
};

Command AddLaunchCommand(CLI::App& app);
ExitStatus RunLaunch(const LaunchOptions& options);

}  // namespace vs::cli
