// A launch that cannot lose data: what `launch` does once every archive has been downloaded
// into the folder (DownloadToFolder). The new deployment overwrites the logger's oldest
// archive, and its launch ends the recording of the current one; so, in this order, and
// stopping at the first step that fails:
//
//   1. every archive but the current one must have a final copy in the folder (or be an
//      empty slot: there is nothing on it to lose). One whose last block, or every block,
//      could not be checked is read a second time, and the two reads must be identical.
//      Otherwise nothing is sent: the logger is untouched and still recording;
//   2. the logger is stopped (F), so that the current archive stops growing;
//   3. the current archive is read again in full, now final, and saved, taking the place of
//      the partial copy the download saved (read twice when its blocks cannot be checked).
//      If that fails the logger stays stopped and nothing is erased;
//   4. the launch parameters go out (Relaunch), with the caller holding its stop requests
//      during the upload;
//   5. the new deployment is read back.
//
// A logger that ignores F (it gives no answer) is launched all the same: its current archive
// is read as late as possible, and once the launch has ended that deployment it is no longer
// the current one and is read a last time, final, so that the samples it recorded meanwhile
// are saved too.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archive/file_naming.h"
#include "link/port_factory.h"
#include "workflow/folder_download.h"
#include "workflow/relaunch.h"
#include "workflow/retrieval_progress.h"

namespace vs {

struct LaunchRequest {
    std::uint16_t port = 0;
    std::string folder;  // where the download stored the archives
    std::string nameTemplate = std::string(kDefaultNameTemplate);
    std::string library;  // the archive library's file; empty for the default
    LaunchChanges changes;
    // Once set, the step in progress ends the session properly and the launch stops; during
    // the upload it is only looked at once the upload is over.
    const std::atomic<bool>* stop = nullptr;
    std::function<void(const std::string&)> note;  // what the launch is doing, as it happens
    std::function<void()> uploadBegins;            // see RelaunchHooks
    std::function<void()> uploadEnded;
};

// Where a launch stopped.
enum class LaunchStep {
    kFinalCopies,  // an archive has no final, fully checked copy: nothing sent
    kStopLogger,   // the logger could not be reached to stop it: nothing sent
    kCurrentRead,  // the current archive could not be read again or saved: nothing erased
    kRelaunch,     // the relaunch did not reach kDone: see `relaunch`
    kDone,         // the new deployment was read back (whether it shows the launch: relaunch)
};

struct LaunchReport {
    LaunchStep step = LaunchStep::kFinalCopies;
    ResultCode result = rc::kOk;  // the code of the step that failed
    std::string problem;          // what went wrong, in words
    bool stopped = false;         // the run was stopped (`stop`)
    bool folderFailed = false;    // the failure was a file that could not be written
    // The logger took the stop (F); false when it ignored it or was not asked.
    bool loggerStopped = false;
    // The rows read a second time, whose two reads agreed.
    std::vector<std::size_t> readTwice;
    // The final copy of the current archive (row 0 of `current`), and how it was stored.
    ArchiveSlots current;
    RowOutcome currentStored;
    RelaunchResult relaunch;
    // For a logger that ignored the stop: the last read of its previous deployment after the
    // launch, and how it was stored (kNotRead when it could not be read).
    RowOutcome lastRead;
    std::string libraryProblem;  // the first file the library did not record, in words
};

// `download` is the report of the download into `request.folder`; unless every archive is in
// the folder (DownloadReport::EveryArchiveInFolder) nothing is sent. The rows read twice get
// their new proof.
LaunchReport LaunchAfterDownload(const PortFactory& ports, const LaunchRequest& request,
                                 DownloadReport& download, RetrievalProgress& progress);

}  // namespace vs
