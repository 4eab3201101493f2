/*
 * Connects the get subcommand to the download. AddGetCommand binds the command line to a
 * GetOptions that the runner shares, and RunGet resolves the port, copies the options into a
 * DownloadRequest and leaves the work and the exit status to DownloadOnTerminal.
 */
#include "cli/get_command.h"

#include <memory>

#include <CLI/CLI.hpp>

#include "cli/logger_contact.h"
#include "cli/terminal_download.h"

namespace vs::cli {

Command AddGetCommand(CLI::App& app) {
    // On the heap and shared, since CLI11 keeps references to these fields and fills them in when
    // it parses, after this function has returned.
    auto options = std::make_shared<GetOptions>();
    CLI::App* get = app.add_subcommand(
        "get", "Read all eight archives out of the logger and save them as .dtf files.");
    AddPortOption(*get, options->port);
    get->add_option("-o,--out", options->folder, "Existing folder to save into (default: .)")
        ->type_name("DIR");
    get->add_option("--name", options->nameTemplate,
                    "File name template; fields {serial} {deployment} {row} {archive} "
                    "{description} {start} (default: {serial}-{deployment}.dtf)")
        ->type_name("TEMPLATE");
    // 0 means no second try; a number outside 0 to 100 is refused while the command line is
    // parsed.
    get->add_option("--retries", options->retries, "Read a failed archive again up to N times")
        ->check(CLI::Range(0, 100))
        ->type_name("N");
    get->add_flag("--force", options->force,
                  "Replace an existing file with other content instead of saving under the "
                  "next free name (NAME-1.dtf, ...)");
    get->add_flag("--all", options->all,
                  "Read every archive in full, also those with a proven copy in the folder");
    get->add_flag("--json", options->json, "Print the result as one JSON object");
    AddLibraryOption(*get, options->library);
    get->add_flag("-q,--quiet", options->quiet,
                  "No progress bar and no notes on stderr (errors are still reported)");
    AddZoneOption(*get, options->zone);
    // The runner's copy of `options` keeps the zone string alive for the pointer beside it. The
    // zone is not part of the download request: it takes effect through this pointer.
    return {get, [options] { return RunGet(*options); }, &options->zone};
}

ExitStatus RunGet(const GetOptions& options) {
    ResolvedPort port;
    // Comes before the request is built, so a port that can't be resolved ends the command as a
    // usage error without starting a download.
    if (!ReadPortOption(options.port, port))
        return kExitUsage;
    DownloadRequest request;
    request.folder = options.folder;
    request.nameTemplate = options.nameTemplate;
    request.retries = options.retries;
    request.force = options.force;
    request.readAll = options.all;
    request.library = options.library;
    // DownloadOnTerminal needs a report to fill; nothing here reads it, and only the exit status
    // is passed on.
    DownloadReport report;
    return DownloadOnTerminal(port, request, {.quiet = options.quiet, .json = options.json},
                              report);
}

}  // namespace vs::cli
