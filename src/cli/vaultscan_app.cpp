#include "cli/vaultscan_app.h"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>

#include "archive/text_encoding.h"
#include "cli/command.h"
#include "cli/exit_status.h"
#include "cli/export_command.h"
#include "cli/get_command.h"
#include "cli/info_command.h"
#include "cli/launch_command.h"
#include "cli/live_command.h"
#include "cli/ports_command.h"
#include "cli/stats_command.h"
#include "cli/stop_command.h"
#include "cli/suggestion.h"
#include "core/time_zone.h"
#include "core/version.h"

namespace vs::cli {

namespace {

// The commands in the order the program's --help lists them.
constexpr AddCommand kCommands[] = {
    AddInfoCommand,  AddExportCommand, AddGetCommand,  AddPortsCommand,
    AddStatsCommand, AddLiveCommand,   AddStopCommand, AddLaunchCommand,
};

// A mistyped command or option gets the nearest known one as a hint. Anything else, and a
// typo with no near name, is left to the parser's own message.
bool ExplainTypo(const CLI::App& app, int argc, char** argv) {
    const std::vector<const CLI::App*> commands =
        app.get_subcommands([](const CLI::App*) { return true; });
    int first = 1;
    while (first < argc && argv[first][0] == '-')
        ++first;
    if (first >= argc)
        return false;
    const CLI::App* command = nullptr;
    std::vector<std::string> names;
    for (const CLI::App* candidate : commands) {
        names.push_back(candidate->get_name());
        if (candidate->get_name() == argv[first])
            command = candidate;
    }
    if (command == nullptr) {
        const std::string near = NearestName(argv[first], names);
        if (near.empty())
            return false;
        std::fprintf(stderr, "vaultscan: unknown command '%s'; did you mean '%s'?\n", argv[first],
                     near.c_str());
        return true;
    }
    std::vector<std::string> options{"--help", "-h"};
    for (const CLI::Option* option : command->get_options()) {
        for (const std::string& name : option->get_lnames())
            options.push_back("--" + name);
        for (const std::string& name : option->get_snames())
            options.push_back("-" + name);
    }
    for (int i = first + 1; i < argc; ++i) {
        const std::string_view given = argv[i];
        if (given.size() < 2 || given[0] != '-' || given == "--")
            continue;
        const std::string name(given.substr(0, given.find('=')));
        if (command->get_option_no_throw(name) != nullptr || name == "--help" || name == "-h")
            continue;
        const std::string near = NearestName(name, options);
        if (near.empty())
            return false;
        std::fprintf(stderr, "vaultscan %s: unknown option '%s'; did you mean '%s'?\n",
                     command->get_name().c_str(), name.c_str(), near.c_str());
        return true;
    }
    return false;
}

// A logger command given no port is told how to name one.
bool ExplainMissingPort(const CLI::App& app) {
    for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; })) {
        const CLI::Option* port = command->get_option_no_throw("--port");
        if (command->parsed() && port != nullptr && port->count() == 0) {
            const std::string name = command->get_name();
            std::fprintf(stderr,
                         "vaultscan %s: the port is missing: vaultscan %s PORT (see vaultscan %s "
                         "--help)\n",
                         name.c_str(), name.c_str(), name.c_str());
            return true;
        }
    }
    return false;
}

}  // namespace

int RunVaultscan(int argc, char** argv) {
    CLI::App app{
        "Vaultscan: download the archives of a TOVIK R41 data logger over a serial port, save "
        "them as .dtf files, and decode .dtf files into engineering units.",
        "vaultscan"};
    app.require_subcommand(1);
    app.set_version_flag("-V,--version", VersionLine("vaultscan"));

    std::vector<Command> commands;
    for (const AddCommand add : kCommands) {
        Command command = add(app);
        const std::string own = command.app->get_footer();
        command.app->footer((own.empty() ? "" : own + "\n\n") +
                            ExitStatusHelp(command.app->get_name()));
        commands.push_back(std::move(command));
    }
    // After the commands, which would otherwise start from the program's own footer.
    app.footer(ExitStatusHelp());

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        if (error.get_exit_code() != 0 && ExplainTypo(app, argc, argv))
            return kExitUsage;
        if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr && ExplainMissingPort(app))
            return kExitUsage;
        return app.exit(error) == 0 ? kExitOk : kExitUsage;
    }
    for (const Command& command : commands) {
        if (!command.app->parsed())
            continue;
        // The logger's clock is read in the zone it was launched in: images made from here on
        // take their 1980 origin from it, and local times are shown in it. A TZ that names no
        // zone would silently mean UTC for every command that reads times.
        std::optional<ScopedTimeZone> launchZone;
        if (command.zone != nullptr && !command.zone->empty()) {
            launchZone.emplace(*command.zone);
        } else if (command.zone != nullptr) {
            if (const std::string problem = TimeZoneVariableProblem(); !problem.empty())
                std::fprintf(stderr, "vaultscan: %s\n", PrintableText(problem).c_str());
        }
        return command.run();
    }
    return kExitUsage;
}

}  // namespace vs::cli
