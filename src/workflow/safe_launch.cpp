/*
 * Launches a logger's next deployment only after its present archives are proven to be saved. The
 * steps run in a fixed order, and the first that fails ends the sequence: check the older
 * archives, stop the recording, read and store the current archive again, send the launch. The
 * older archives come first so that a failure there leaves the logger untouched. If the logger
 * ignored the stop, its previous deployment is read once more after the launch. The steps share
 * the caller's download report, which they update, and one launch report, which tells how far the
 * sequence came.
 */
#include "workflow/safe_launch.h"

#include <algorithm>
#include <memory>

#include "library/archive_library.h"
#include "workflow/archive_recording.h"
#include "workflow/folder_store.h"
#include "workflow/retrieval_run.h"
#include "workflow/run_explanation.h"
#include "workflow/stop_recording.h"

namespace vs {

namespace {

// The lengths are compared first, so std::equal does not run past the used bytes of `b`.
bool SameBytes(const LoggerImage& a, const LoggerImage& b) {
    return a.UsedLength() == b.UsedLength() &&
           std::equal(a.Data(), a.Data() + a.UsedLength(), b.Data());
}

bool SameDeployment(const LoggerImage& a, const LoggerImage& b) {
    return a.SerialNumber() == b.SerialNumber() && a.DeploymentNumber() == b.DeploymentNumber() &&
           a.RawStartTime() == b.RawStartTime();
}

std::string CodeText(ResultCode code) {
    return "error #" + std::to_string(code) + ": " + std::string(ResultCodeMeaning(code));
}

std::string RowName(std::size_t row, std::uint16_t archive) {
    return "row " + std::to_string(row) + " (archive " + std::to_string(archive) + ")";
}

// One launch, from first check to report. It keeps references to the caller's objects, which must
// outlive it, and Run moves the report out, so an object is good for one run.
class Launch {
public:
    Launch(const PortFactory& ports, const LaunchRequest& request, DownloadReport& download,
           RetrievalProgress& progress)
        : ports_(ports), request_(request), download_(download), progress_(progress) {
        std::string problem;
        // A library problem is reported but does not hold up the launch; Store passes on whatever
        // pointer came back.
        library_ = OpenLibrary(request.library, problem);
        report_.libraryProblem = problem;
    }

    LaunchReport Run() {
        // The && chain is the safety rule: no step runs unless the one before it returned true.
        // The last read stands outside the condition, so its outcome cannot turn a finished launch
        // into a failed one.
        if (ProveOlderArchives() && StopLogger() && ReadCurrentArchive() && SendLaunch())
            ReadPreviousDeployment();
        return std::move(report_);
    }

private:
    bool Stopping() const { return request_.stop != nullptr && request_.stop->load(); }
    void Note(const std::string& text) const {
        if (request_.note)
            request_.note(text);
    }
    std::uint16_t ArchiveOfRow(std::size_t row) const {
        return download_.slots.ArchiveNumberOfRow(row).value_or(0);
    }
    // Returns false in every case, so a step can record its failure and end the chain in one
    // statement.
    bool Fail(LaunchStep step, ResultCode code, std::string problem) {
        report_.step = step;
        report_.result = code;
        report_.problem = std::move(problem);
        report_.stopped = code == rc::kStopped;
        return false;
    }

    // Reads row `row` of a run whose current archive is `current` again, in a session of its
    // own, into `into`.
    ResultCode ReadAgain(std::size_t row, std::uint16_t current, ArchiveSlots& into) {
        // A new run without a knownArchive hook, so the data is really read from the logger and
        // not filled in from a held copy.
        RetrievalRun run(ports_);
        RetrievalHooks hooks;
        hooks.stop = request_.stop;
        run.SetHooks(std::move(hooks));
        // Goes into the facts of the read, which later decide whether the copy counts as final.
        run.SetLoggerStopped(report_.loggerStopped);
        // RetryArchive derives the archive number from this, so it has to be set before the call.
        into.currentArchive = current;
        const ResultCode r = run.RetryArchive(request_.port, row, into, progress_);
        // A logger that fails only its goodbye has still delivered every checked byte.
        if (into[row].Readable())
            return rc::kOk;
        return r != rc::kOk ? r : rc::kMalformed;
    }

    // Stores row `row` of `slots` in the folder and records it; kNotSaved gives the reason.
    RowOutcome Store(std::size_t row, const ArchiveSlots& slots) {
        FolderStore store(request_.folder, request_.nameTemplate, false, library_.get());
        RowOutcome stored = store.Store(row, slots);
        // Only the first library problem is kept; later ones do not replace it.
        if (!stored.libraryProblem.empty() && report_.libraryProblem.empty())
            report_.libraryProblem = stored.libraryProblem;
        return stored;
    }

    // Every archive but the current one has a final, fully checked copy in the folder.
    bool ProveOlderArchives() {
        if (download_.slots[0].empty)
            return Fail(LaunchStep::kFinalCopies, rc::kArchiveNotSaved,
                        "the logger's current archive holds no deployment to take the launch "
                        "parameters from");
        if (!download_.EveryArchiveInFolder())
            return Fail(LaunchStep::kFinalCopies, rc::kArchiveNotSaved,
                        "not every archive is saved in the folder");
        // Row 0 is left out because ReadCurrentArchive reads it again after the stop.
        for (std::size_t k = 1; k < kArchiveSlotCount; ++k) {
            ArchiveSlot& slot = download_.slots[k];
            if (slot.empty)
                continue;  // nothing on it to lose
            const std::string row = RowName(k, ArchiveOfRow(k));
            // Judged by the facts recorded when the copy was read, not by the logger's present
            // state.
            if (!IsFinalCopy(CopyOrigin::kSaved, slot.read.archiveNumber, slot.read.currentArchive,
                             slot.read.loggerStopped))
                return Fail(LaunchStep::kFinalCopies, rc::kArchiveNotSaved,
                            row + " has no final copy in the folder");
            if (slot.FullyChecked())
                continue;
            Note("reading " + row +
                 " a second time: " + std::string(CopyCheckText(slot.read.check)));
            // Separate slots keep the first read intact for the comparison below.
            ArchiveSlots second;
            const ResultCode r = ReadAgain(k, *download_.slots.currentArchive, second);
            if (r == rc::kStopped)
                return Fail(LaunchStep::kFinalCopies, r, "stopped while reading " + row);
            if (r != rc::kOk)
                return Fail(LaunchStep::kFinalCopies, r,
                            row + " could not be read a second time (" + CodeText(r) + ")");
            // Where checksums did not cover the whole copy, two identical reads take their place;
            // a difference ends the launch, as neither read can be preferred.
            if (!SameBytes(*slot.image, *second[k].image))
                return Fail(LaunchStep::kFinalCopies, rc::kArchiveNotSaved,
                            "two reads of " + row + " gave different bytes");
            // Set before storing, so that the stored copy carries the stronger check.
            slot.read.check = CopyCheck::kReadTwice;
            const RowOutcome stored = Store(k, download_.slots);
            if (stored.status == RowStatus::kNotSaved) {
                report_.folderFailed = true;
                return Fail(LaunchStep::kFinalCopies, rc::kArchiveNotSaved,
                            row + " not saved: " + stored.error);
            }
            // The file may have a new path after the second store, and the caller's report has to
            // name it.
            download_.rows[k].path = stored.path;
            report_.readTwice.push_back(k);
        }
        return true;
    }

    bool StopLogger() {
        if (Stopping())
            return Fail(LaunchStep::kStopLogger, rc::kStopped, "stopped before the logger was");
        Note("stopping the logger's recording");
        const StopResult stop = StopRecording(ports_, request_.port);
        // Only an unreachable logger ends the launch here. One that answers but refuses the stop
        // is tolerated, and loggerStopped then stays false, which brings in ReadPreviousDeployment
        // at the end.
        if (!stop.reached)
            return Fail(LaunchStep::kStopLogger, stop.result,
                        "the logger could not be reached to stop it: " +
                            ExplainRunResult(stop.result, stop.openError));
        report_.loggerStopped = stop.result == rc::kOk;
        if (!report_.loggerStopped)
            Note("the logger did not take the stop (" + CodeText(stop.result) +
                 "); it may record on until the launch, and its current archive is read once "
                 "more after it");
        return true;
    }

    // One read of the current archive, checked or read twice.
    ResultCode ReadCurrentChecked(ArchiveSlots& out, std::string& problem) {
        // The number from the download is used again, so a logger that has since moved on shows up
        // in the deployment comparison below.
        const std::uint16_t current = *download_.slots.currentArchive;
        ResultCode r = ReadAgain(0, current, out);
        if (r != rc::kOk) {
            problem = "the current archive could not be read again (" + CodeText(r) + ")";
            return r;
        }
        // Another deployment here means that the saved archives no longer describe what is on the
        // logger.
        if (!SameDeployment(*out[0].image, *download_.slots[0].image)) {
            problem = "the logger's current deployment changed after its archives were saved";
            return rc::kArchiveNotSaved;
        }
        if (out[0].FullyChecked())
            return rc::kOk;
        Note("reading the current archive a second time: " +
             std::string(CopyCheckText(out[0].read.check)));
        ArchiveSlots second;
        r = ReadAgain(0, current, second);
        if (r != rc::kOk) {
            problem = "the current archive could not be read a second time (" + CodeText(r) + ")";
            return r;
        }
        // A logger that did not take the stop may record between the two reads; if that changes
        // the bytes, the launch is refused.
        if (!SameBytes(*out[0].image, *second[0].image)) {
            problem = "two reads of the current archive gave different bytes";
            return rc::kArchiveNotSaved;
        }
        // Marked on the first read, which is the one that gets stored and launched from.
        out[0].read.check = CopyCheck::kReadTwice;
        return rc::kOk;
    }

    bool ReadCurrentArchive() {
        Note(report_.loggerStopped
                 ? "reading the current archive again in full, now that the logger is stopped"
                 : "reading the current archive again in full");
        std::string problem;
        // Read straight into the report, because SendLaunch and ReadPreviousDeployment both
        // compare against this image later.
        const ResultCode r = ReadCurrentChecked(report_.current, problem);
        if (r != rc::kOk)
            return Fail(LaunchStep::kCurrentRead, r, r == rc::kStopped ? "stopped" : problem);
        // Must succeed before the launch, since the bytes just read may go beyond the copy saved
        // by the download.
        report_.currentStored = Store(0, report_.current);
        if (report_.currentStored.status == RowStatus::kNotSaved) {
            report_.folderFailed = true;
            return Fail(
                LaunchStep::kCurrentRead, rc::kArchiveNotSaved,
                "the current archive was read but not saved: " + report_.currentStored.error);
        }
        download_.rows[0].path = report_.currentStored.path;
        return true;
    }

    bool SendLaunch() {
        RelaunchHooks hooks;
        hooks.uploadBegins = request_.uploadBegins;
        hooks.uploadEnded = request_.uploadEnded;
        hooks.stop = request_.stop;
        // The fresh image is passed, not the downloaded one, so Relaunch checks the logger against
        // the latest read.
        report_.relaunch =
            Relaunch(ports_, request_.port, request_.changes, *report_.current[0].image,
                     *download_.slots.currentArchive, hooks);
        // A step other than kDone does not mean that nothing was sent: with kStoppedAfter the
        // launch went out in full. The caller finds the difference in report_.relaunch.step.
        if (report_.relaunch.step != RelaunchResult::Step::kDone) {
            report_.stopped = report_.relaunch.result == rc::kStopped;
            report_.step = LaunchStep::kRelaunch;
            report_.result = report_.relaunch.result;
            return false;
        }
        report_.step = LaunchStep::kDone;
        return true;
    }

    // After a launch that a logger ignoring the stop has taken: its previous deployment is
    // no longer the current one, and what it recorded up to the launch is read now.
    void ReadPreviousDeployment() {
        // Set first, so that each early return below leaves the row reported as not read.
        report_.lastRead.status = RowStatus::kNotRead;
        const RelaunchResult& relaunch = report_.relaunch;
        const std::uint16_t previous = *download_.slots.currentArchive;
        // A stopped logger recorded nothing after the last read, so there is nothing to fetch.
        // Otherwise the launch must show in the new header, and one step from the new archive must
        // land on the previous one, or row 1 would be some other archive.
        if (report_.loggerStopped || !relaunch.reportsLaunch ||
            StepArchiveNumber(relaunch.archiveAfter) != previous)
            return;
        Note("reading the previous deployment (archive " + std::to_string(previous) +
             ") a last time, now that the launch has ended it");
        // Row 1 of a run whose current archive is the new deployment's.
        ArchiveSlots last;
        // The deployment is compared before storing, so that a different one is not saved as the
        // previous one.
        if (ReadAgain(1, relaunch.archiveAfter, last) != rc::kOk ||
            !SameDeployment(*last[1].image, *report_.current[0].image))
            return;
        report_.lastRead = Store(1, last);
    }

    const PortFactory& ports_;
    const LaunchRequest& request_;
    DownloadReport& download_;
    RetrievalProgress& progress_;
    std::unique_ptr<ArchiveLibrary> library_;
    LaunchReport report_;
};

}  // namespace

// `download` is changed in place: it receives the new file paths and the checks raised by a second
// read, even when a later step fails.
LaunchReport LaunchAfterDownload(const PortFactory& ports, const LaunchRequest& request,
                                 DownloadReport& download, RetrievalProgress& progress) {
    return Launch(ports, request, download, progress).Run();
}

}  // namespace vs
