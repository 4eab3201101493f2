// Downloading the logger into a folder: `vaultscan get`, and the first half of `launch`.
// Reads the logger's eight archives and stores each in the folder (FolderStore) the moment it
// has been read and checked, so that nothing later in the run (a pulled cable, a stop) can
// take it back, and records each file in the archive library. Once an archive's header has
// arrived its data blocks are skipped only when the folder holds a proven copy of it: a
// regular file whose SHA-256 the library knows as that of a final, fully checked copy of this
// header, read by this tool. Anything else is read in full: the logger's current archive, a
// copy saved while its archive was current, one with a block unchecked, a file the library
// never saw or one changed since. Every row says why. A failed archive is read again, up to
// `retries` times, for as long as the logger answers. The report says what became of every
// row and which failure decides how the download ended.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "archive/file_naming.h"
#include "core/result_code.h"
#include "link/port_factory.h"
#include "workflow/archive_slots.h"
#include "workflow/folder_store.h"
#include "workflow/retrieval_progress.h"

namespace vs {

struct DownloadRequest {
    std::uint16_t port = 0;  // the port number, as the retrieval run takes it
    std::string folder = ".";
    std::string nameTemplate = std::string(kDefaultNameTemplate);
    int retries = 0;
    bool force = false;    // replace a file with other content (never one this download wrote)
    bool readAll = false;  // read every archive in full, even one the folder already holds
    // The archive library's file; empty for the default (DefaultLibraryPath()).
    std::string library;
    // Once set, the session with the logger is ended properly and the download stops; what
    // is stored stays stored.
    const std::atomic<bool>* stop = nullptr;
    // As they happen: what the download is doing ("reading row 3 again (attempt 1 of 2)"),
    // and an archive that was read but could not be stored.
    std::function<void(const std::string&)> note;
    std::function<void(const std::string&)> problem;
};

// How a download ended, in the order in which they decide it: a refusal before the logger
// was read, a stop, a logger that could not be read to the end, an archive that could not be
// stored, an archive that could not be read.
enum class DownloadEnd {
    kComplete,       // every archive read and in the folder
    kBadTemplate,    // the name template gives no file name; the logger was not read
    kFolderRefused,  // the folder does not exist or take files; the logger was not read
    kStopped,        // `stop` was set
    kLoggerLost,     // some archive was never come to: the logger could not be reached
    kNotSaved,       // an archive was read but is not in the folder
    kArchiveFailed,  // an archive could not be read; every other one is in the folder
};

struct DownloadReport {
    DownloadEnd end = DownloadEnd::kComplete;
    // 0 for a complete download; else the run's code, or the code of what ended it
    // (rc::kStopped, rc::kArchiveNotSaved, the first failed archive's).
    ResultCode result = rc::kOk;
    // Why it did not complete, in words. For kStopped, what the stop leaves ("rows 0 and 1
    // in the folder, rows 2, ... not saved"): the caller knows what stopped it.
    std::string error;
    ArchiveSlots slots;
    std::array<RowOutcome, kArchiveSlotCount> rows;
    // The library the download used, and why it was not updated (it could not be opened, or
    // did not record some file: the first such problem); empty when every file is recorded.
    std::string libraryPath;
    std::string libraryProblem;

    // Whether the folder holds every archive of the logger (an empty slot holds none), and the
    // run learned its current archive: what a relaunch needs before it may overwrite the
    // oldest one.
    bool EveryArchiveInFolder() const;
};

// The checks made before the logger is read (a download takes minutes): kComplete, or
// kBadTemplate / kFolderRefused with `message`.
DownloadEnd CheckDownload(const DownloadRequest& request, std::string& message);

DownloadReport DownloadToFolder(const PortFactory& ports, const DownloadRequest& request,
                                RetrievalProgress& progress);

}  // namespace vs
