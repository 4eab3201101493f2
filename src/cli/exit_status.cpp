#include "cli/exit_status.h"

#include <algorithm>

namespace vs::cli {

namespace {

std::string Line(const ExitStatusLine& line, bool withCommands) {
    std::string text = "  " + std::to_string(line.status) + "  ";
    if (withCommands && *line.commands != '\0')
        text += std::string(line.commands) + ": ";
    return text + line.meaning + "\n";
}

}  // namespace

std::string ExitStatusHelp() {
    std::string text = "Exit status:\n";
    for (const ExitStatusLine& line : kExitStatusLines)
        text += Line(line, true);
    return text;
}

std::string ExitStatusHelp(std::initializer_list<ExitStatus> statuses) {
    std::string text = "Exit status:\n";
    for (const ExitStatusLine& line : kExitStatusLines) {
        if (std::find(statuses.begin(), statuses.end(), line.status) != statuses.end())
            text += Line(line, false);
    }
    return text;
}

}  // namespace vs::cli
