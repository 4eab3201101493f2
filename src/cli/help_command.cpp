/*
 * Adds the help subcommand and the helpers that name the program's commands. The names are taken
 * from the parser at run time, so a newly registered command appears in the list and among the
 * suggestions with no table to update. An unknown name is explained on stderr, while help itself
 * goes to stdout.
 */
#include "cli/help_command.h"

#include <cstdio>
#include <memory>

#include <CLI/CLI.hpp>

#include "cli/suggestion.h"
#include "cli/terminal_text.h"

namespace vs::cli {

std::vector<std::string> CommandNames(const CLI::App& app) {
    std::vector<std::string> names;
    // The filter that accepts everything yields all registered subcommands; without a filter, the
    // parser returns only those given on the command line.
    for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; }))
        names.push_back(command->get_name());
    return names;
}

std::string CommandList(const CLI::App& app) {
    std::string list;
    for (const std::string& name : CommandNames(app))
        list += (list.empty() ? "" : ", ") + name;
    return list;
}

void ExplainUnknownCommand(const CLI::App& app, const std::string& typed) {
    const std::string near = NearestName(typed, CommandNames(app));
    const std::string hint = near.empty() ? "" : "; did you mean '" + near + "'?";
    std::fprintf(stderr, "vaultscan: unknown command '%s'%s\nvaultscan: the commands are %s\n",
                 PrintableText(typed).c_str(), hint.c_str(), CommandList(app).c_str());
}

Command AddHelpCommand(CLI::App& app) {
    // The parser fills this string after the function has returned, so the callback shares its
    // ownership. The app is captured by reference and must outlive the callback.
    auto topic = std::make_shared<std::string>();
    CLI::App* help =
        app.add_subcommand("help", "Show the help of the program, or of one of its commands.");
    help->add_option("COMMAND", *topic, "The command to tell about");
    const auto run = [&app, topic] {
        if (topic->empty()) {
            // Not app.help(), which would tell about this command, the one being run.
            const std::string help =
                app.get_formatter()->make_help(&app, app.get_name(), CLI::AppFormatMode::Normal);
            std::fputs(help.c_str(), stdout);
            return kExitOk;
        }
        const std::vector<CLI::App*> named = app.get_subcommands(
            [&](const CLI::App* command) { return command->get_name() == *topic; });
        if (named.empty()) {
            ExplainUnknownCommand(app, *topic);
            return kExitUsage;
        }
        std::fputs(named.front()->help(app.get_name()).c_str(), stdout);
        return kExitOk;
    };
    return {help, run};
}

}  // namespace vs::cli
