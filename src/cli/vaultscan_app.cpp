#include "cli/vaultscan_app.h"

#include <csignal>
#include <cstdio>
#include <memory>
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
#include "cli/help_command.h"
#include "cli/help_format.h"
#include "cli/info_command.h"
#include "cli/launch_command.h"
#include "cli/live_command.h"
#include "cli/logger_contact.h"
#include "cli/ports_command.h"
#include "cli/standard_output.h"
#include "cli/stats_command.h"
#include "cli/stop_command.h"
#include "cli/suggestion.h"
#include "core/time_zone.h"
#include "core/version.h"

namespace vs::cli {

namespace {

// The commands in the order the program's --help lists them.
constexpr AddCommand kCommands[] = {
    AddInfoCommand, AddExportCommand, AddGetCommand,    AddPortsCommand, AddStatsCommand,
    AddLiveCommand, AddStopCommand,   AddLaunchCommand, AddHelpCommand,
};

// The argument that names the command: the first that is neither an option of the program
// nor the value of one (vaultscan --trace FILE get ...); `argc` when there is none.
int CommandArgument(const CLI::App& app, int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view given = argv[i];
        if (given.empty() || given[0] != '-')
            return i;
        if (given == "--")
            return i + 1;
        const std::size_t equals = given.find('=');
        const CLI::Option* option = app.get_option_no_throw(std::string(given.substr(0, equals)));
        if (option != nullptr && option->get_type_size() != 0 && equals == std::string_view::npos)
            ++i;
    }
    return argc;
}

// The option of `command` that another command's `name` stands for: the one with the same
// short name ("get --output" is "get --out": -o in both).
std::string SameShortName(const CLI::App& app, const CLI::App& command, const std::string& name) {
    for (const CLI::App* other : app.get_subcommands([](const CLI::App*) { return true; })) {
        const CLI::Option* there = other->get_option_no_throw(name);
        if (other == &command || there == nullptr)
            continue;
        for (const std::string& shortName : there->get_snames()) {
            const CLI::Option* here = command.get_option_no_throw("-" + shortName);
            if (here != nullptr && !here->get_lnames().empty())
                return "--" + here->get_lnames().front();
        }
    }
    return "";
}

// A mistyped or unknown command is told so with the list of commands; a mistyped option gets
// the option meant as a hint: the one with the same short name as the option of that name in
// another command, else the nearest known one. Anything else, and an option with no near
// name, is left to the parser's own message.
bool ExplainTypo(const CLI::App& app, int argc, char** argv) {
    const int first = CommandArgument(app, argc, argv);
    if (first >= argc) {
        if (argc > 1)
            return false;
        std::fprintf(stderr,
                     "vaultscan: a command is needed; the commands are %s (vaultscan "
                     "help COMMAND tells about one)\n",
                     CommandList(app).c_str());
        return true;
    }
    const std::vector<const CLI::App*> commands =
        app.get_subcommands([](const CLI::App*) { return true; });
    const CLI::App* command = nullptr;
    for (const CLI::App* candidate : commands) {
        if (candidate->get_name() == argv[first])
            command = candidate;
    }
    if (command == nullptr) {
        ExplainUnknownCommand(app, argv[first]);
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
        if (command->get_option_no_throw(name) != nullptr ||
            app.get_option_no_throw(name) != nullptr || name == "--help" || name == "-h")
            continue;
        std::string near = SameShortName(app, *command, name);
        if (near.empty())
            near = NearestName(name, options);
        if (near.empty())
            return false;
        std::fprintf(stderr, "vaultscan %s: unknown option '%s'; did you mean '%s'?\n",
                     command->get_name().c_str(), PrintableText(name).c_str(), near.c_str());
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
    // A reader that goes away (vaultscan live --json | head -1) shows up as EPIPE on the
    // next write, which ends the command properly, instead of killing it mid-conversation.
    std::signal(SIGPIPE, SIG_IGN);

    CLI::App app{
        "Vaultscan: download the archives of a TOVIK R41 data logger over a serial port, save "
        "them as .dtf files, and decode .dtf files into engineering units.",
        "vaultscan"};
    app.formatter(std::make_shared<HelpFormat>());  // before the commands, which take it over
    app.require_subcommand(1);
    app.fallthrough();  // --trace after the command's name too
    app.set_version_flag("-V,--version", VersionLine("vaultscan"));
    std::string trace;
    app.add_option("--trace", trace,
                   "Write every byte sent to and received from the logger, with its time and "
                   "the line speed, to FILE (its text format: LINE TRACE in the man page); for the "
                   "commands that talk to the logger")
        ->type_name("FILE");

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
        const bool explained =
            (error.get_exit_code() != 0 && ExplainTypo(app, argc, argv)) ||
            (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr && ExplainMissingPort(app));
        const ExitStatus status = explained || app.exit(error) != 0 ? kExitUsage : kExitOk;
        // --help and --version are output like any other.
        return StandardOutputWritten() ? status : kExitFile;
    }
    for (const Command& command : commands) {
        if (!command.app->parsed())
            continue;
        if (!trace.empty() && !TalksToLogger(*command.app)) {
            std::fprintf(stderr, "vaultscan: --trace: %s does not talk to the logger\n",
                         command.app->get_name().c_str());
            return kExitUsage;
        }
        if (!trace.empty() && !StartLineTrace(trace))
            return kExitFile;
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
        ExitStatus status = command.run();
        const bool traced = FinishLineTrace();
        if (!StandardOutputWritten() || !traced)
            status = status == kExitOk ? kExitFile : status;
        return status;
    }
    return kExitUsage;
}

}  // namespace vs::cli
