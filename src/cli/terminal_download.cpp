/*
 * Runs a folder download for a command line and turns its outcome into messages, a table or JSON,
 * and an exit status. DownloadOnTerminal first checks the request, then sets up the progress bar,
 * the reporter and the signal guard, and hands the download references to all three. These are
 * locals that must outlive the DownloadToFolder call. Afterwards the report's end decides status
 * and error text, and standard output is checked last.
 */
#include "cli/terminal_download.h"

#include <unistd.h>

#include <cstdio>
#include <memory>

#include <CLI/CLI.hpp>

#include "cli/get_report.h"
#include "cli/standard_output.h"
#include "cli/stop_signals.h"
#include "cli/terminal_progress.h"
#include "cli/terminal_text.h"

namespace vs::cli {

namespace {

// Messages on stderr, above the progress bar while there is one. Notes say what the command
// is doing and are left out with --quiet; errors always appear.
class Reporter {
public:
    Reporter(TerminalProgress* bar, bool quiet) : bar_(bar), quiet_(quiet) {}
    void Note(const std::string& text) {
        if (!quiet_)
            Print(text);
    }
    void Error(const std::string& text) { Print(text); }

private:
    void Print(const std::string& text) {
        const std::string line = "vaultscan: " + PrintableText(text);
        if (bar_ != nullptr) {
            // While a bar is shown, messages must go through it: its drawing thread writes to the
            // same terminal, and a direct print would land in the middle of the bar's line.
            bar_->Message(line);
        } else {
            std::fprintf(stderr, "%s\n", line.c_str());
        }
    }

    TerminalProgress* bar_;
    bool quiet_;
};

}  // namespace

void AddLibraryOption(CLI::App& command, std::string& library) {
    command
        .add_option("--library", library,
                    "Archive library to record the saved files in (default: "
                    "$XDG_DATA_HOME/vaultscan/library.sqlite)")
        ->type_name("PATH");
}

ExitStatus DownloadOnTerminal(const ResolvedPort& port, DownloadRequest request,
                              const DownloadDisplay& display, DownloadReport& report) {
    // Refused before the logger is read: with --json, an object that says why all the same.
    const auto refuse = [&](ExitStatus status, const std::string& message) {
        std::fprintf(stderr, "vaultscan: %s\n", PrintableText(message).c_str());
        // The caller's report is reset first, so nothing left in it from before shows up beside
        // the refusal.
        report = DownloadReport{};
        report.result = rc::kArchiveNotSaved;
        report.error = message;
        if (display.json)
            PrintRunJson(report, port.device, message);
        return status;
    };
    std::string refusal;
    switch (CheckDownload(request, refusal)) {
        case DownloadEnd::kBadTemplate:
            return refuse(kExitUsage, "--name: " + refusal);
        case DownloadEnd::kFolderRefused:
            return refuse(kExitFile, refusal);
        default:
            break;
    }

    std::unique_ptr<TerminalProgress> bar;
    if (!display.quiet && ::isatty(STDERR_FILENO))
        bar = std::make_unique<TerminalProgress>(stderr);
    NoProgress silent;
    // The download gets a progress object in either case; without a bar it is one that shows
    // nothing, so no null check is needed further down.
    RetrievalProgress& progress = bar ? static_cast<RetrievalProgress&>(*bar) : silent;
    Reporter reporter(bar.get(), display.quiet);

    // Has to exist before the download starts and until the switch below is done: request.stop
    // points at its flag, and the kStopped case reads the signal's number from it.
    const StopSignals signals;
    request.port = port.number;
    request.stop = signals.Flag();
    request.note = [&reporter](const std::string& text) { reporter.Note(text); };
    request.problem = [&reporter](const std::string& text) { reporter.Error(text); };
    report = DownloadToFolder(port.ports, request, progress);
    // The bar is taken down before the results are reported, so that the table does not start on
    // the bar's line. The reporter can still use it, since Message prints after Finish too,
    // without drawing the bar again.
    if (bar)
        bar->Finish();

    // Whenever the exit status is not 0, the JSON's result is not 0 and says why in words.
    ExitStatus status = kExitOk;
    std::string error = report.error;
    switch (report.end) {
        case DownloadEnd::kComplete:
            break;
        case DownloadEnd::kBadTemplate:
        case DownloadEnd::kFolderRefused:  // changed since the check above
            status = kExitFile;
            report.result = rc::kArchiveNotSaved;
            reporter.Error(error);
            break;
        case DownloadEnd::kStopped:
            // After SIGINT, number 2, the status is 130 and the text begins with "stopped by
            // SIGINT: ". The JSON below gets this longer text, while report.error keeps the
            // shorter one.
            status = static_cast<ExitStatus>(128 + signals.Signal());
            error = std::string("stopped by ") + SignalName(signals.Signal()) + ": " + error;
            reporter.Error(error);
            break;
        case DownloadEnd::kLoggerLost: {
            status = kExitNoLogger;
            // The reason first: the first line is the one a person or a log reader sees.
            reporter.Error(error);
            char code[48];
            // The cast matches the %hu format. The longest number, 65535, makes a text of 27
            // characters, which fits the buffer.
            std::snprintf(code, sizeof code, "An error (#%hu) occurred.",
                          static_cast<unsigned short>(report.result));
            reporter.Error(code);
            break;
        }
        case DownloadEnd::kNotSaved:
            status = kExitFile;
            break;
        case DownloadEnd::kArchiveFailed:
            status = kExitArchiveFailed;
            break;
    }

    if (!report.libraryProblem.empty())
        reporter.Error("the archive library was not updated (" + report.libraryProblem +
                       "); the archives are saved all the same");

    // The table is printed only if at least one slot was touched; a run that failed before that
    // leaves stdout empty. JSON is printed regardless.
    bool anyTouched = false;
    for (const ArchiveSlot& slot : report.slots.slots)
        anyTouched = anyTouched || !IsUnread(slot);
    if (display.json) {
        PrintRunJson(report, port.device, error);
    } else if (anyTouched) {
        PrintArchiveTable(report);
    }
    // Lost output replaces the status found above, even that of a stop or a lost logger.
    if (!StandardOutputWritten())
        return kExitFile;
    return status;
}

}  // namespace vs::cli
