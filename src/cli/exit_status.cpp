/*
 * Builds the exit-status part of the help texts from kExitStatusLines, so a new status needs only
 * a new line in that table. The overload with a command keeps the lines that GivenBy matches and
 * leaves the command names out.
 */
#include "cli/exit_status.h"

namespace vs::cli {

namespace {

std::string Line(const ExitStatusLine& line, bool withCommands) {
    std::string text = "  " + std::to_string(line.status) + "  ";
    if (withCommands && *line.commands != '\0')
        text += std::string(line.commands) + ": ";
    return text + line.meaning + "\n";
}

// Whether `command` is one of the line's "get, launch".
bool GivenBy(const ExitStatusLine& line, std::string_view command) {
    std::string_view commands = line.commands;
    if (commands.empty())
        return true;
    while (!commands.empty()) {
        // Compares whole names: for "launch" in "get, launch", "get" differs, the rest from
        // position 5 is "launch", and that matches. Without a comma, substr takes all that is
        // left.
        const std::size_t comma = commands.find(", ");
        if (commands.substr(0, comma) == command)
            return true;
        commands = comma == std::string_view::npos ? "" : commands.substr(comma + 2);
    }
    return false;
}

}  // namespace

std::string ExitStatusHelp() {
    std::string text = "Exit status:\n";
    for (const ExitStatusLine& line : kExitStatusLines)
        text += Line(line, true);
    return text;
}

std::string ExitStatusHelp(std::string_view command) {
    std::string text = "Exit status:\n";
    for (const ExitStatusLine& line : kExitStatusLines) {
        if (GivenBy(line, command))
            text += Line(line, false);
    }
    return text;
}

}  // namespace vs::cli
