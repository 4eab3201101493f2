#include "cli/get_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <vector>

#include "cli/get_report.h"
#include "cli/terminal_progress.h"
#include "cli/terminal_text.h"
#include "link/metered_port.h"
#include "link/port_name.h"
#include "workflow/archive_saving.h"
#include "workflow/retrieval_run.h"
#include "workflow/run_explanation.h"

namespace vs::cli {

namespace {

constexpr std::uint16_t kArchiveCount = 8;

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
            bar_->Message(line);
        } else {
            std::fprintf(stderr, "%s\n", line.c_str());
        }
    }

    TerminalProgress* bar_;
    bool quiet_;
};

// The folder must exist and take files before the logger is read: a download takes minutes.
bool CheckFolder(const std::string& folder, std::string& message) {
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0) {
        message = errno == ENOENT ? "the output folder " + folder + " does not exist"
                                  : FileErrorText(FileErrorFromErrno(errno), folder);
        return false;
    }
    if (!S_ISDIR(status.st_mode)) {
        message = folder + " is not a folder";
        return false;
    }
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        message = FileErrorText(FileErrorFromErrno(errno), folder);
        return false;
    }
    return true;
}

std::vector<RowOutcome> StoreArchives(const ArchiveSlots& slots, const GetOptions& options,
                                      Reporter& reporter) {
    std::vector<RowOutcome> outcomes(kArchiveSlotCount);
    // Names this run has written: --force replaces files of earlier runs, never an archive
    // this run has just saved under the same name.
    std::set<std::string> written;
    for (std::size_t k = 0; k < kArchiveSlotCount; ++k) {
        const ArchiveSlot& slot = slots[k];
        RowOutcome& outcome = outcomes[k];
        if (!slot.Readable()) {
            outcome.status = slot.result != rc::kOk ? RowStatus::kFailed : RowStatus::kNotRead;
            continue;
        }
        const NameFields fields =
            NameFieldsOf(*slot.image, k, slots.ArchiveNumberOfRow(k).value_or(0));
        std::string name;
        std::string error;
        if (!ExpandNameTemplate(options.nameTemplate, fields, name, error)) {
            outcome.status = RowStatus::kNotSaved;
            outcome.error = "--name: " + error;
            reporter.Error("row " + std::to_string(k) + " not saved: " + outcome.error);
            continue;
        }
        const bool force = options.force && !written.contains(name);
        const StoreOutcome stored = StoreArchive(*slot.image, options.folder, name, force);
        written.insert(name);
        written.insert(std::filesystem::path(stored.path).filename().string());
        switch (stored.status) {
            case StoreStatus::kSaved:
                outcome.status = RowStatus::kSaved;
                outcome.path = stored.path;
                break;
            case StoreStatus::kUnchanged:
                outcome.status = RowStatus::kUnchanged;
                outcome.path = stored.path;
                break;
            case StoreStatus::kFailed:
                outcome.status = RowStatus::kNotSaved;
                outcome.error = stored.save.lengthMismatch
                                    ? std::string(kLengthProblemText) + ": " + stored.path
                                    : FileErrorText(stored.save.error, stored.path);
                reporter.Error(outcome.error);
                break;
        }
    }
    return outcomes;
}

}  // namespace

ExitStatus RunGet(const GetOptions& given) {
    GetOptions options = given;
    // "out/" and "out" name the same folder; the file paths shown are folder + "/" + name.
    while (options.folder.size() > 1 && options.folder.back() == '/')
        options.folder.pop_back();
    ResolvedPort port;
    std::string message;
    if (!ResolvePortName(options.port, port, message)) {
        std::fprintf(stderr, "vaultscan: --port: %s\n", PrintableText(message).c_str());
        return kExitUsage;
    }
    std::string probe;
    if (!ExpandNameTemplate(options.nameTemplate, NameFields{}, probe, message)) {
        std::fprintf(stderr, "vaultscan: --name: %s\n", PrintableText(message).c_str());
        return kExitUsage;
    }
    if (!CheckFolder(options.folder, message)) {
        std::fprintf(stderr, "vaultscan: %s\n", PrintableText(message).c_str());
        return kExitFile;
    }

    auto received = std::make_shared<std::atomic<std::uint64_t>>(0);
    std::unique_ptr<TerminalProgress> bar;
    if (!options.quiet && ::isatty(STDERR_FILENO)) {
        bar = std::make_unique<TerminalProgress>(stderr, received);
    }
    NoProgress silent;
    RetrievalProgress& progress = bar ? static_cast<RetrievalProgress&>(*bar) : silent;
    Reporter reporter(bar.get(), options.quiet);

    RetrievalRun run(MeteredPortFactory(received));
    ArchiveSlots slots;
    const ResultCode result = run.RetrieveArchives(port.number, kArchiveCount, slots, progress);

    // Another try needs the logger's current archive, which only a run that reached the
    // logger has learned. An attempt that does not reach the logger again ends the retries:
    // it has gone, and every further attempt would wait out the same time-outs.
    bool reachable = slots.currentArchive.has_value();
    for (std::size_t k = 0; k < kArchiveSlotCount && reachable; ++k) {
        for (int attempt = 1; attempt <= options.retries && reachable && !slots[k].Readable();
             ++attempt) {
            reporter.Note("reading row " + std::to_string(k) + " again (attempt " +
                          std::to_string(attempt) + " of " + std::to_string(options.retries) + ")");
            run.RetryArchive(port.number, k, slots, progress);
            reachable = !IsUnread(slots[k]);
        }
    }
    if (bar)
        bar->Finish();

    bool anyTouched = false;
    bool anyUnread = false;
    bool anyFailed = false;
    for (const ArchiveSlot& slot : slots.slots) {
        anyTouched = anyTouched || !IsUnread(slot);
        anyUnread = anyUnread || IsUnread(slot);
        anyFailed = anyFailed || slot.result != rc::kOk;
    }
    std::string stopMessage;
    if (anyUnread) {
        char code[48];
        std::snprintf(code, sizeof code, "An error (#%hu) occurred.",
                      static_cast<unsigned short>(result));
        stopMessage = "the logger could not be read: " + ExplainRunResult(result, port.number);
        reporter.Error(code);
        reporter.Error(stopMessage);
    }

    const std::vector<RowOutcome> outcomes = StoreArchives(slots, options, reporter);
    bool anyNotSaved = false;
    for (const RowOutcome& outcome : outcomes) {
        anyNotSaved = anyNotSaved || outcome.status == RowStatus::kNotSaved;
    }

    if (options.json) {
        PrintRunJson(result, port.device, slots, outcomes, stopMessage);
    } else if (anyTouched) {
        PrintArchiveTable(slots, outcomes);
    }
    if (std::fflush(stdout) != 0) {
        reporter.Error("cannot write to standard output");
        return kExitFile;
    }
    if (anyUnread)
        return kExitNoLogger;
    if (anyNotSaved)
        return kExitFile;
    if (anyFailed)
        return kExitArchiveFailed;
    return kExitOk;
}

}  // namespace vs::cli
