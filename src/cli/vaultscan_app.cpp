#include "cli/vaultscan_app.h"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>

#include "archive/text_encoding.h"
#include "archive/time_argument.h"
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

constexpr const char* kZoneHelp =
    "The time zone the logger was launched in, an IANA name such as Europe/Berlin (default: "
    "this machine's zone): its clock counts from 1980-01-01 00:00 standard time of that zone";
constexpr const char* kUtcHelp = "Show times in UTC (with a Z) instead of the zone's local time";

constexpr const char* kLiveZoneHelp =
    "Show the times of the readings in ZONE, an IANA name such as Europe/Berlin (default: this "
    "machine's zone)";

void AddZoneOption(CLI::App& command, std::string& zone, const char* help = kZoneHelp) {
    command.add_option("--tz", zone, help)
        ->type_name("ZONE")
        ->check(CLI::Validator(
            [](const std::string& name) {
                return IsKnownTimeZone(name) ? std::string() : UnknownTimeZoneText(name);
            },
            "ZONE"));
}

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

}  // namespace

int RunVaultscan(int argc, char** argv) {
    CLI::App app{
        "Vaultscan: download the archives of a TOVIK R41 data logger over a serial port, save "
        "them as .dtf files, and decode .dtf files into engineering units.",
        "vaultscan"};
    app.footer(ExitStatusHelp());
    app.require_subcommand(1);
    app.set_version_flag("-V,--version", VersionLine("vaultscan"));

    // The zone the logger was launched in, for every command that reads its clock.
    std::string zone;

    InfoOptions info;
    CLI::App* infoCommand = app.add_subcommand("info", "Check .dtf files and show what they hold.");
    infoCommand->add_option("FILE", info.files, ".dtf files to describe")->required();
    infoCommand->add_flag("--json", info.json,
                          "One JSON object per file (an array for several files)");
    AddZoneOption(*infoCommand, zone);
    infoCommand->add_flag("--utc", info.utc, kUtcHelp);
    infoCommand->footer(ExitStatusHelp({kExitOk, kExitUsage, kExitFile, kExitRefused}));

    ExportOptions exportOptions;
    CLI::App* exportCommand = app.add_subcommand(
        "export", "Write every sample of .dtf files in engineering units (CSV or JSON).");
    exportCommand->add_option("FILE", exportOptions.files, ".dtf files to export")->required();
    exportCommand->add_option(
        "-o,--output", exportOptions.output,
        "Write to OUT (replaced atomically; - is standard output), or into the folder OUT as "
        "NAME.csv or NAME.json; several files need a folder. An archive is never replaced");
    std::string format = "csv";
    exportCommand->add_option("--format", format, "Output format (default: csv)")
        ->transform(CLI::IsMember({"csv", "json"}, CLI::ignore_case));
    AddZoneOption(*exportCommand, zone);
    exportCommand->add_flag("--utc", exportOptions.utc, kUtcHelp);
    exportCommand->footer(ExitStatusHelp({kExitOk, kExitUsage, kExitFile, kExitRefused}));

    GetOptions get;
    CLI::App* getCommand = app.add_subcommand(
        "get", "Read all eight archives out of the logger and save them as .dtf files.");
    const char* portHelp =
        "COM1 to COM9, 1 to 9 (ttyS0 to ttyS8), or a device path such as /dev/ttyUSB0";
    std::string portArgument;
    CLI::Option* portOption = getCommand->add_option("-p,--port", get.port, portHelp);
    getCommand->add_option("PORT", portArgument, portHelp)->excludes(portOption);
    getCommand->add_option("-o,--out", get.folder, "Existing folder to save into (default: .)");
    getCommand->add_option(
        "--name", get.nameTemplate,
        "File name template; fields {serial} {deployment} {row} {archive} {description} "
        "{start} (default: {serial}-{deployment}.dtf)");
    getCommand->add_option("--retries", get.retries, "Read a failed archive again up to N times")
        ->check(CLI::Range(0, 100));
    getCommand->add_flag("--force", get.force,
                         "Replace an existing file with other content instead of saving under "
                         "the next free name (NAME-1.dtf, ...)");
    getCommand->add_flag("--all", get.all,
                         "Read every archive in full, also those already in the folder");
    getCommand->add_flag("--json", get.json, "Print the result as one JSON object");
    getCommand->add_flag("-q,--quiet", get.quiet,
                         "No progress bar and no notes on stderr (errors are still reported)");
    AddZoneOption(*getCommand, zone);
    getCommand->footer(ExitStatusHelp({kExitOk, kExitArchiveFailed, kExitUsage, kExitNoLogger,
                                       kExitFile, kExitSigHup, kExitSigInt, kExitSigTerm}));

    PortsOptions ports;
    CLI::App* portsCommand =
        app.add_subcommand("ports", "List the serial devices and whether you may open them.");
    portsCommand->add_flag("--json", ports.json, "Print the list as JSON");
    portsCommand->footer(ExitStatusHelp({kExitOk, kExitUsage, kExitFile}));

    StatsOptions stats;
    std::string statsFrom, statsTo;
    CLI::App* statsCommand = app.add_subcommand(
        "stats", "Count, minimum, maximum, mean and standard deviation of every measurement.");
    statsCommand->add_option("FILE", stats.files, ".dtf files to summarise")->required();
    statsCommand->add_flag("--json", stats.json,
                           "One JSON object per file (an array for several files)");
    statsCommand
        ->add_option("--from", statsFrom,
                     "Only samples at or after TIME: YYYY-MM-DD[THH:MM[:SS]], optionally "
                     "ending in Z or +HH:MM")
        ->type_name("TIME");
    statsCommand->add_option("--to", statsTo, "Only samples at or before TIME")->type_name("TIME");
    AddZoneOption(*statsCommand, zone);
    statsCommand->add_flag("--utc", stats.utc, kUtcHelp);
    statsCommand->footer(
        "TIME without an offset is local time of the zone (--tz); a time its clocks skipped, "
        "or showed twice, needs an offset. The standard deviation is that of a sample (divisor "
        "n - 1), none for one value. Measurements on the logger's fifth slot hold no data in "
        "archives and are left out.\n\n" +
        ExitStatusHelp({kExitOk, kExitUsage, kExitFile, kExitRefused}));

    LiveOptions live;
    CLI::App* liveCommand = AddLiveCommand(app, live);
    AddZoneOption(*liveCommand, zone, kLiveZoneHelp);
    liveCommand->footer(
        ExitStatusHelp({kExitOk, kExitUsage, kExitNoLogger, kExitSigHup, kExitSigTerm}));
    StopOptions stop;
    CLI::App* stopCommand = AddStopCommand(app, stop);
    stopCommand->footer(ExitStatusHelp({kExitOk, kExitUsage, kExitNoLogger, kExitNotConfirmed}));
    LaunchOptions launch;
    CLI::App* launchCommand = AddLaunchCommand(app, launch);
    AddZoneOption(*launchCommand, zone);
    launchCommand->footer(
        ExitStatusHelp({kExitOk, kExitArchiveFailed, kExitUsage, kExitNoLogger, kExitFile,
                        kExitNotConfirmed, kExitSigHup, kExitSigInt, kExitSigTerm}));

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        if (error.get_exit_code() != 0 && ExplainTypo(app, argc, argv))
            return kExitUsage;
        return app.exit(error) == 0 ? kExitOk : kExitUsage;
    }
    // A TZ that names no zone would silently mean UTC for every command that reads times.
    const std::string zoneProblem = zone.empty() ? TimeZoneVariableProblem() : std::string();
    for (const CLI::App* command : app.get_subcommands()) {
        if (!zoneProblem.empty() && command->get_option_no_throw("--tz") != nullptr)
            std::fprintf(stderr, "vaultscan: %s\n", PrintableText(zoneProblem).c_str());
    }
    // The logger's clock is read in the zone it was launched in: images made from here on
    // take their 1980 origin from it, and local times are shown in it.
    std::optional<ScopedTimeZone> launchZone;
    if (!zone.empty())
        launchZone.emplace(zone);

    if (infoCommand->parsed())
        return RunInfo(info);
    if (exportCommand->parsed()) {
        exportOptions.format = format == "json" ? ExportFormat::kJson : ExportFormat::kCsv;
        return RunExport(exportOptions);
    }
    if (getCommand->parsed()) {
        if (!portArgument.empty())
            get.port = portArgument;
        if (get.port.empty()) {
            std::fprintf(stderr,
                         "vaultscan get: the port is missing: vaultscan get PORT (see "
                         "vaultscan get --help)\n");
            return kExitUsage;
        }
        return RunGet(get);
    }
    if (portsCommand->parsed())
        return RunPorts(ports);
    if (statsCommand->parsed()) {
        // Read in the launch zone, like the archive's own times.
        const TimeRange range = ReadTimeRange(statsFrom, statsTo, "--from", "--to");
        if (!range.problem.empty()) {
            std::fprintf(stderr, "vaultscan stats: %s\n", PrintableText(range.problem).c_str());
            return kExitUsage;
        }
        stats.from = range.from;
        stats.to = range.to;
        return RunStats(stats);
    }
    if (liveCommand->parsed())
        return RunLive(live);
    if (stopCommand->parsed())
        return RunStop(stop);
    if (launchCommand->parsed())
        return RunLaunch(launch);
    return kExitUsage;
}

}  // namespace vs::cli
