#include "workflow/folder_download.h"

#include <cerrno>
#include <memory>
#include <optional>
#include <vector>

#include "archive/file_error.h"
#include "archive/folder_files.h"
#include "workflow/archive_recording.h"
#include "workflow/copy_proof.h"
#include "workflow/retrieval_run.h"
#include "workflow/run_explanation.h"

namespace vs {

namespace {

bool InFolder(const RowOutcome& row) {
    return row.status == RowStatus::kSaved || row.status == RowStatus::kUnchanged;
}

// Nothing of the row is missing from the folder.
bool Kept(const RowOutcome& row) {
    return InFolder(row) || row.status == RowStatus::kEmpty;
}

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

// What a stopped download leaves: which rows are in the folder and which are not.
std::string LeftText(const DownloadReport& report) {
    std::vector<std::size_t> kept;
    std::vector<std::size_t> missing;
    for (std::size_t k = 0; k < kArchiveSlotCount; ++k)
        (Kept(report.rows[k]) ? kept : missing).push_back(k);
    return RowList(kept) + " in the folder, " + RowList(missing) + " not saved";
}

void Tell(const std::function<void(const std::string&)>& listener, const std::string& text) {
    if (listener)
        listener(text);
}

// Which failure decides the end, and the code and words that go with it. `closed` says why
// the folder took no more archives, when it stopped doing so.
void Conclude(const PortOpenError& openError, bool stopped, const std::string& closed,
              DownloadReport& report) {
    bool anyUnread = false;
    std::optional<std::size_t> firstFailed;
    std::optional<std::size_t> firstNotSaved;
    for (std::size_t k = 0; k < kArchiveSlotCount; ++k) {
        const ArchiveSlot& slot = report.slots[k];
        anyUnread = anyUnread || IsUnread(slot);
        if (slot.result != rc::kOk && !firstFailed)
            firstFailed = k;
        if (report.rows[k].status == RowStatus::kNotSaved && !firstNotSaved)
            firstNotSaved = k;
    }
    if (stopped) {
        report.end = DownloadEnd::kStopped;
        report.result = rc::kStopped;
        report.error = LeftText(report);
    } else if (!closed.empty() && firstNotSaved) {
        report.end = DownloadEnd::kNotSaved;
        report.result = rc::kArchiveNotSaved;
        report.error = "row " + std::to_string(*firstNotSaved) +
                       " not saved: " + report.rows[*firstNotSaved].error +
                       "; the folder takes no more files (" + closed +
                       "), so the rest was not read";
    } else if (anyUnread) {
        report.end = DownloadEnd::kLoggerLost;
        report.error =
            "the logger could not be read: " + ExplainRunResult(report.result, openError);
    } else if (firstNotSaved) {
        report.end = DownloadEnd::kNotSaved;
        report.result = rc::kArchiveNotSaved;
        report.error = "row " + std::to_string(*firstNotSaved) +
                       " not saved: " + report.rows[*firstNotSaved].error;
    } else if (firstFailed) {
        report.end = DownloadEnd::kArchiveFailed;
        const ResultCode code = report.slots[*firstFailed].result;
        if (report.result == rc::kOk)
            report.result = code;
        const std::string& words = report.slots[*firstFailed].failure;
        report.error = "row " + std::to_string(*firstFailed) + " could not be read (error #" +
                       std::to_string(code) + ": " +
                       (words.empty() ? std::string(ResultCodeMeaning(code)) : words) + ")";
    } else {
        // Every archive is in the folder, also when a retry mended the failure that the run
        // itself ended with.
        report.end = DownloadEnd::kComplete;
        report.result = rc::kOk;
    }
}

}  // namespace

bool DownloadReport::EveryArchiveInFolder() const {
    if (end != DownloadEnd::kComplete || !slots[0].Readable() || !slots.currentArchive)
        return false;
    for (const RowOutcome& row : rows) {
        if (!Kept(row))
            return false;
    }
    return true;
}

DownloadEnd CheckDownload(const DownloadRequest& request, std::string& message) {
    std::string name;
    if (!ExpandNameTemplate(request.nameTemplate, NameFields{}, name, message))
        return DownloadEnd::kBadTemplate;
    if (!CheckOutputFolder(WithoutTrailingSlash(request.folder), message))
        return DownloadEnd::kFolderRefused;
    return DownloadEnd::kComplete;
}

DownloadReport DownloadToFolder(const PortFactory& ports, const DownloadRequest& request,
                                RetrievalProgress& progress) {
    DownloadReport report;
    report.end = CheckDownload(request, report.error);
    if (report.end != DownloadEnd::kComplete)
        return report;

    std::string libraryProblem;
    const std::unique_ptr<ArchiveLibrary> library = OpenLibrary(request.library, libraryProblem);
    report.libraryPath = library ? library->Path() : request.library;
    report.libraryProblem = libraryProblem;
    FolderStore store(request.folder, request.nameTemplate, request.force, library.get());
    std::optional<FolderArchives> held;
    if (!request.readAll)
        held.emplace(store.Folder());
    const auto stopping = [&request] { return request.stop != nullptr && request.stop->load(); };

    // Why each row is read in full or skipped, and where a proven copy stands in the folder.
    std::array<CopyProof, kArchiveSlotCount> proofs;
    // Why the folder stopped taking archives (it went, or became read-only), once it has:
    // reading more would only give archives that cannot be kept.
    std::string closed;
    RetrievalHooks hooks;
    hooks.stop = request.stop;
    hooks.abandon = [&closed] { return !closed.empty(); };
    hooks.stored = [&](std::size_t row, const ArchiveSlots& slots) {
        RowOutcome& outcome = report.rows[row];
        outcome = RowOutcome{};
        if (slots[row].empty) {
            outcome.status = RowStatus::kEmpty;
            return;
        }
        if (slots[row].known) {
            outcome.status = RowStatus::kUnchanged;
            outcome.path = proofs[row].path;
            outcome.skippedBecause = proofs[row].reason;
            return;
        }
        outcome = store.Store(row, slots);
        outcome.readBecause = row == 0          ? because::kCurrentArchive
                              : request.readAll ? because::kReadAll
                                                : proofs[row].reason;
        if (!outcome.libraryProblem.empty() && report.libraryProblem.empty())
            report.libraryProblem = outcome.libraryProblem;
        if (outcome.status != RowStatus::kNotSaved)
            return;
        Tell(request.problem, outcome.error);
        std::string why;
        if (!CheckOutputFolder(store.Folder(), why))
            closed = why;
        else if (outcome.save.systemError == EROFS)
            closed = FileErrorText(outcome.save.error, store.Folder());
    };
    if (held) {
        hooks.knownArchive = [&](std::size_t row, const LoggerImage& header) {
            proofs[row] = FindProvenCopy(library.get(), store.Folder(), *held, header);
            return std::move(proofs[row].copy);
        };
    }
    RetrievalRun run(ports);
    run.SetHooks(std::move(hooks));
    report.result = run.RetrieveArchives(request.port, kArchiveSlotCount, report.slots, progress);

    // Another try needs the logger's current archive, which only a run that reached the
    // logger has learned. An attempt that does not reach the logger again ends the retries:
    // it has gone, and every further attempt would wait out the same time-outs.
    ArchiveSlots& slots = report.slots;
    bool reachable = slots.currentArchive.has_value() && !stopping() && closed.empty();
    for (std::size_t k = 0; k < kArchiveSlotCount && reachable; ++k) {
        for (int attempt = 1;
             attempt <= request.retries && reachable && !slots[k].Readable() && !slots[k].empty;
             ++attempt) {
            Tell(request.note, "reading row " + std::to_string(k) + " again (attempt " +
                                   std::to_string(attempt) + " of " +
                                   std::to_string(request.retries) + ")");
            if (run.RetryArchive(request.port, k, slots, progress) == rc::kStopped)
                report.result = rc::kStopped;
            reachable = !IsUnread(slots[k]) && !stopping() && closed.empty();
        }
    }
    // The rows never stored: failed or not read.
    for (std::size_t k = 0; k < kArchiveSlotCount; ++k) {
        if (!slots[k].Readable() && !slots[k].empty) {
            report.rows[k] = RowOutcome{};
            report.rows[k].status =
                slots[k].result != rc::kOk ? RowStatus::kFailed : RowStatus::kNotRead;
        }
    }
    Conclude(run.LastOpenError(), stopping(), closed, report);
    return report;
}

}  // namespace vs
