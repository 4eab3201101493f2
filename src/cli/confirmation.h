// Asking before a command changes what the logger does. The question goes to stderr and the
// answer comes from stdin, which must be a terminal: a script has to say --yes.
#pragma once

#include <string>

namespace CLI {
class App;
}

namespace vs::cli {

// The -y,--yes flag of a command that asks.
void AddYesOption(CLI::App& command, bool& yes);

enum class Confirmation { kConfirmed, kDeclined, kNoTerminal };

// kConfirmed at once when `yes`; otherwise asks `question` ("... [y/N] ") on a terminal and
// takes "y" or "yes", in any case, as the answer yes.
Confirmation Confirm(const std::string& question, bool yes);

// The message and exit status for an answer other than yes; `what` is "stop" or "launch".
int NotConfirmed(Confirmation answer, const char* what);

}  // namespace vs::cli
