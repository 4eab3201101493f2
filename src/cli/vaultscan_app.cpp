#include "cli/vaultscan_app.h"

#include <string>

#include <CLI/CLI.hpp>

#include "cli/exit_status.h"
#include "cli/export_command.h"
#include "cli/get_command.h"
#include "cli/info_command.h"
#include "cli/ports_command.h"
#include "core/version.h"

namespace vs::cli {

int RunVaultscan(int argc, char** argv) {
    CLI::App app{
        "Vaultscan: download the archives of a TOVIK R41 data logger over a serial port, save "
        "them as .dtf files, and decode .dtf files into engineering units.",
        "vaultscan"};
    app.footer(kExitStatusHelp);
    app.require_subcommand(1);
    app.set_version_flag("--version", VersionLine("vaultscan"));

    InfoOptions info;
    CLI::App* infoCommand = app.add_subcommand("info", "Check .dtf files and show what they hold.");
    infoCommand->add_option("FILE", info.files, ".dtf files to describe")->required();
    infoCommand->add_flag("--json", info.json,
                          "One JSON object per file (an array for several files)");
    infoCommand->footer(kExitStatusHelp);

    ExportOptions exportOptions;
    CLI::App* exportCommand = app.add_subcommand(
        "export", "Write every sample of a .dtf file in engineering units (CSV or JSON).");
    exportCommand->add_option("FILE", exportOptions.file, ".dtf file to export")->required();
    exportCommand->add_option("-o,--output", exportOptions.output,
                              "Write to OUT (atomically) instead of standard output");
    std::string format = "csv";
    exportCommand->add_option("--format", format, "Output format (default: csv)")
        ->transform(CLI::IsMember({"csv", "json"}, CLI::ignore_case));
    exportCommand->footer(kExitStatusHelp);

    GetOptions get;
    CLI::App* getCommand = app.add_subcommand(
        "get", "Read all eight archives out of the logger and save them as .dtf files.");
    getCommand
        ->add_option("-p,--port", get.port,
                     "COM1 to COM9, 1 to 9 (ttyS0 to ttyS8), or a device path such as "
                     "/dev/ttyUSB0")
        ->required();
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
    getCommand->add_flag("--json", get.json, "Print the result as one JSON object");
    getCommand->add_flag("-q,--quiet", get.quiet,
                         "No progress bar and no notes on stderr (errors are still reported)");
    getCommand->footer(kExitStatusHelp);

    PortsOptions ports;
    CLI::App* portsCommand =
        app.add_subcommand("ports", "List the serial devices and whether you may open them.");
    portsCommand->add_flag("--json", ports.json, "Print the list as JSON");
    portsCommand->footer(kExitStatusHelp);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return app.exit(error) == 0 ? kExitOk : kExitUsage;
    }
    if (infoCommand->parsed())
        return RunInfo(info);
    if (exportCommand->parsed()) {
        exportOptions.format = format == "json" ? ExportFormat::kJson : ExportFormat::kCsv;
        return RunExport(exportOptions);
    }
    if (getCommand->parsed())
        return RunGet(get);
    if (portsCommand->parsed())
        return RunPorts(ports);
    return kExitUsage;
}

}  // namespace vs::cli
