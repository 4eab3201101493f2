/*
 * Turns --yes or a typed answer into a Confirmation, and a missing yes into a message and an exit
 * status. A caller goes on only after kConfirmed and hands any other answer to NotConfirmed.
 */
#include "cli/confirmation.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>

#include <CLI/CLI.hpp>

#include "cli/exit_status.h"

namespace vs::cli {

void AddYesOption(CLI::App& command, bool& yes) {
    command.add_flag("-y,--yes", yes, "Do not ask for confirmation (needed without a terminal)");
}

Confirmation Confirm(const std::string& question, bool yes) {
    if (yes)
        return Confirmation::kConfirmed;
    // Tested before asking, so a "y" piped into stdin does not count.
    if (!::isatty(STDIN_FILENO))
        return Confirmation::kNoTerminal;
    std::fprintf(stderr, "%s [y/N] ", question.c_str());
    std::fflush(stderr);
    char line[16] = {};
    // End of input or a read error counts as no; the newline ends the prompt's line, since no
    // Enter did.
    if (std::fgets(line, sizeof line, stdin) == nullptr) {
        std::fputc('\n', stderr);
        return Confirmation::kDeclined;
    }
    std::string answer;
    // The cast matters: std::tolower is undefined for negative char values.
    for (const char* c = line; *c != '\0' && *c != '\n'; ++c)
        answer += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    return answer == "y" || answer == "yes" ? Confirmation::kConfirmed : Confirmation::kDeclined;
}

int NotConfirmed(Confirmation answer, const char* what) {
    if (answer == Confirmation::kNoTerminal) {
        std::fprintf(stderr,
                     "vaultscan: %s: no terminal to confirm on; give --yes to %s without asking\n",
                     what, what);
    } else {
        std::fprintf(stderr, "vaultscan: %s: not confirmed; nothing was sent to the logger\n",
                     what);
    }
    return kExitNotConfirmed;
}

}  // namespace vs::cli
