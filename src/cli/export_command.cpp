/*
 * Connects the export subcommand to the export writer. AddExportCommand binds the options to
 * shared state, and its runner sets the format and calls RunExport. That fills an ExportRequest
 * with callbacks for notes and problems, and returns the highest exit status met.
 */
#include "cli/export_command.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include <CLI/CLI.hpp>

#include "cli/file_inputs.h"
#include "cli/stop_signals.h"
#include "cli/terminal_text.h"

namespace vs::cli {

namespace {

ExitStatus ExitStatusOf(ExportProblem problem) {
    switch (problem) {
        case ExportProblem::kNone:
            return kExitOk;
        case ExportProblem::kNotArchive:
            return kExitRefused;
        case ExportProblem::kNeedsFolder:
            return kExitUsage;
        case ExportProblem::kUnreadable:
        case ExportProblem::kNotWritten:
            return kExitFile;
    }
    return kExitFile;
}

}  // namespace

Command AddExportCommand(CLI::App& app) {
    // Shared with the runner, because parsing writes into these options after this function has
    // returned.
    auto options = std::make_shared<ExportOptions>();
    CLI::App* command = app.add_subcommand(
        "export", "Write every sample of .dtf files in engineering units (CSV or JSON).");
    command
        ->add_option(
            "-o,--out,--output", options->output,
            "Write to OUT (replaced atomically; - is standard output), or into the folder OUT as "
            "NAME.csv or NAME.json; several files need a folder. An archive is never replaced")
        ->type_name("OUT");
    auto format = std::make_shared<std::string>("csv");
    // transform, unlike check, replaces the typed text with the listed one: "JSON" becomes "json",
    // which the runner's comparison relies on.
    command->add_option("--format", *format, "Output format (default: csv)")
        ->transform(CLI::IsMember({"csv", "json"}, CLI::ignore_case));
    // No --json flag here, as --format chooses the output.
    AddFileInputs(*command, *options, ".dtf files to export", false);
    const auto run = [options, format] {
        options->format = *format == "json" ? ExportFormat::kJson : ExportFormat::kCsv;
        return RunExport(*options);
    };
    // The zone pointer stays valid as long as a copy of `run` does, since that keeps `options`
    // alive.
    return {command, run, &options->zone};
}

ExitStatus RunExport(const ExportOptions& options) {
    ExportRequest request;
    request.files = options.files;
    request.output = options.output;
    request.format = options.format;
    request.times = options.Times();
    request.read = PrintArchiveNotes;
    ExitStatus worst = kExitOk;
    // Nothing to end early but the write in progress: its temporary file goes with it.
    const TemporaryCleanupSignals signals;
    // Holds a reference to `worst`, so the request must not be used after this function returns.
    request.problem = [&worst](const ExportResult& result) {
        if (result.problem == ExportProblem::kNeedsFolder) {
            std::fprintf(stderr, "vaultscan export: %s (-o FOLDER)\n", result.message.c_str());
        } else {
            std::fprintf(stderr, "vaultscan: %s\n", PrintableText(result.message).c_str());
        }
        // The larger number wins, whatever the order of files: an unreadable file (4) and one that
        // is not an archive (5) give 5.
        worst = std::max(worst, ExitStatusOf(result.problem));
    };
    ExportArchiveFiles(request);
    return worst;
}

}  // namespace vs::cli
