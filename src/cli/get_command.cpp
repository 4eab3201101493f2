#include "cli/get_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "archive/archive_saving.h"
#include "archive/folder_files.h"
#include "cli/get_report.h"
#include "cli/stop_signals.h"
#include "cli/terminal_progress.h"
#include "cli/terminal_text.h"
#include "link/port_name.h"
#include "workflow/retrieval_run.h"
#include "workflow/run_explanation.h"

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

// Saves each archive the moment the run has stored it, so that whatever happens later in the
// run (a pulled cable, Ctrl-C) cannot take it back.
class ArchiveSaver {
public:
    ArchiveSaver(const GetOptions& options, Reporter& reporter)
        : options_(options), reporter_(reporter), outcomes_(kArchiveSlotCount) {}

    void Save(std::size_t k, const ArchiveSlots& slots) {
        const ArchiveSlot& slot = slots[k];
        RowOutcome& outcome = outcomes_[k];
        outcome = RowOutcome{};
        if (slot.known) {
            outcome.status = RowStatus::kUnchanged;
            outcome.path = knownPath_;
            return;
        }
        const NameFields fields =
            NameFieldsOf(*slot.image, k, slots.ArchiveNumberOfRow(k).value_or(0));
        std::string name;
        std::string error;
        if (!ExpandNameTemplate(options_.nameTemplate, fields, name, error)) {
            outcome.status = RowStatus::kNotSaved;
            outcome.error = "--name: " + error;
            reporter_.Error("row " + std::to_string(k) + " not saved: " + outcome.error);
            return;
        }
        // --force replaces files of earlier runs, never an archive this run has just saved
        // under the same name.
        const bool force = options_.force && !written_.contains(name);
        const StoreOutcome stored = StoreArchive(*slot.image, options_.folder, name, force);
        written_.insert(name);
        written_.insert(std::filesystem::path(stored.path).filename().string());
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
                reporter_.Error(outcome.error);
                break;
        }
    }
    // Where the archive that the run is about to store as known stands in the folder.
    void SetKnownPath(std::string path) { knownPath_ = std::move(path); }

    // The rows never stored: failed or not read.
    const std::vector<RowOutcome>& Finish(const ArchiveSlots& slots) {
        for (std::size_t k = 0; k < kArchiveSlotCount; ++k) {
            if (!slots[k].Readable()) {
                outcomes_[k] = RowOutcome{};
                outcomes_[k].status =
                    slots[k].result != rc::kOk ? RowStatus::kFailed : RowStatus::kNotRead;
            }
        }
        return outcomes_;
    }

private:
    const GetOptions& options_;
    Reporter& reporter_;
    std::vector<RowOutcome> outcomes_;
    std::set<std::string> written_;
    std::string knownPath_;
};

// "rows 0, 1 and 2" / "row 3" / "no archive".
std::string RowList(const std::vector<std::size_t>& rows) {
    if (rows.empty())
        return "no archive";
    std::string text = rows.size() == 1 ? "row " : "rows ";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0)
            text += i + 1 == rows.size() ? " and " : ", ";
        text += std::to_string(rows[i]);
    }
    return text;
}

// What a stopped run leaves: which rows are in the folder and which are not.
std::string StoppedText(int signal, const std::vector<RowOutcome>& outcomes) {
    std::vector<std::size_t> kept;
    std::vector<std::size_t> missing;
    for (std::size_t k = 0; k < outcomes.size(); ++k) {
        const bool inFolder =
            outcomes[k].status == RowStatus::kSaved || outcomes[k].status == RowStatus::kUnchanged;
        (inFolder ? kept : missing).push_back(k);
    }
    return std::string("stopped by ") + SignalName(signal) + ": " + RowList(kept) +
           " in the folder, " + RowList(missing) + " not saved";
}

}  // namespace

bool CheckOutputFolder(const std::string& folder, std::string& message) {
    return CheckFolder(folder, message);
}

ExitStatus RunGet(const GetOptions& given, GetReport* report) {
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

    std::unique_ptr<TerminalProgress> bar;
    if (!options.quiet && ::isatty(STDERR_FILENO)) {
        bar = std::make_unique<TerminalProgress>(stderr);
    }
    NoProgress silent;
    RetrievalProgress& progress = bar ? static_cast<RetrievalProgress&>(*bar) : silent;
    Reporter reporter(bar.get(), options.quiet);

    RetrievalRun run(port.ports);
    ArchiveSlots slots;
    ArchiveSaver saver(options, reporter);
    const StopSignals signals;
    std::optional<FolderArchives> folderArchives;
    if (!options.all)
        folderArchives.emplace(options.folder);
    RetrievalHooks hooks;
    hooks.stop = signals.Flag();
    hooks.stored = [&saver](std::size_t row, const ArchiveSlots& stored) {
        saver.Save(row, stored);
    };
    if (folderArchives) {
        hooks.knownArchive = [&](const LoggerImage& header) {
            std::string path;
            std::unique_ptr<LoggerImage> copy = folderArchives->Find(header, path);
            saver.SetKnownPath(path);
            return copy;
        };
    }
    run.SetHooks(std::move(hooks));
    ResultCode result = run.RetrieveArchives(port.number, kArchiveSlotCount, slots, progress);

    // Another try needs the logger's current archive, which only a run that reached the
    // logger has learned. An attempt that does not reach the logger again ends the retries:
    // it has gone, and every further attempt would wait out the same time-outs.
    bool reachable = slots.currentArchive.has_value() && signals.Signal() == 0;
    for (std::size_t k = 0; k < kArchiveSlotCount && reachable; ++k) {
        for (int attempt = 1; attempt <= options.retries && reachable && !slots[k].Readable();
             ++attempt) {
            reporter.Note("reading row " + std::to_string(k) + " again (attempt " +
                          std::to_string(attempt) + " of " + std::to_string(options.retries) + ")");
            if (run.RetryArchive(port.number, k, slots, progress) == rc::kStopped)
                result = rc::kStopped;
            reachable = !IsUnread(slots[k]) && signals.Signal() == 0;
        }
    }
    if (bar)
        bar->Finish();

    const std::vector<RowOutcome>& outcomes = saver.Finish(slots);
    bool anyTouched = false;
    bool anyUnread = false;
    std::optional<std::size_t> firstFailed;
    std::optional<std::size_t> firstNotSaved;
    for (std::size_t k = 0; k < kArchiveSlotCount; ++k) {
        const ArchiveSlot& slot = slots[k];
        anyTouched = anyTouched || !IsUnread(slot);
        anyUnread = anyUnread || IsUnread(slot);
        if (slot.result != rc::kOk && !firstFailed)
            firstFailed = k;
        if (outcomes[k].status == RowStatus::kNotSaved && !firstNotSaved)
            firstNotSaved = k;
    }

    // Whenever the exit status is not 0, the JSON's result is not 0 and says why in words.
    ExitStatus status = kExitOk;
    ResultCode reported = result;
    std::string error;
    if (const int signal = signals.Signal(); signal != 0) {
        status = static_cast<ExitStatus>(128 + signal);
        reported = rc::kStopped;
        error = StoppedText(signal, outcomes);
        reporter.Error(error);
    } else if (anyUnread) {
        status = kExitNoLogger;
        char code[48];
        std::snprintf(code, sizeof code, "An error (#%hu) occurred.",
                      static_cast<unsigned short>(result));
        error = "the logger could not be read: " + ExplainRunResult(result, run.LastOpenError());
        reporter.Error(code);
        reporter.Error(error);
    } else if (firstNotSaved) {
        status = kExitFile;
        reported = rc::kArchiveNotSaved;
        error = "row " + std::to_string(*firstNotSaved) +
                " not saved: " + outcomes[*firstNotSaved].error;
    } else if (firstFailed) {
        status = kExitArchiveFailed;
        const ResultCode code = slots[*firstFailed].result;
        if (reported == rc::kOk)
            reported = code;
        error = "row " + std::to_string(*firstFailed) + " could not be read (error #" +
                std::to_string(code) + ": " + std::string(ResultCodeMeaning(code)) + ")";
    }

    if (options.json) {
        PrintRunJson(reported, port.device, slots, outcomes, error);
    } else if (anyTouched) {
        PrintArchiveTable(slots, outcomes);
    }
    if (std::fflush(stdout) != 0) {
        reporter.Error("cannot write to standard output");
        return kExitFile;
    }
    if (report != nullptr) {
        report->slots = std::move(slots);
        report->outcomes = outcomes;
    }
    return status;
}

}  // namespace vs::cli
