// The emulated logger's command-line options: vaultscan-emulator offers them, and a test that
// starts the emulator with some of them builds the same logger in-process from the same words.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "emulator/emulator_config.h"

namespace CLI {
class App;
}

namespace vs {

// Adds the logger, line and fault options to `app`. Once `app` has parsed a command line,
// `config` is the logger it describes (options left out keep the values `config` had).
// `config` must outlive the parse.
void AddEmulatorOptions(CLI::App& app, EmulatorConfig& config);

// The logger that vaultscan-emulator would run for `arguments` (without the program name and
// without output options), or nothing with the parser's complaint in `error`.
std::optional<EmulatorConfig> ConfigFromArguments(const std::vector<std::string>& arguments,
                                                  std::string* error = nullptr);

}  // namespace vs
