// The archive library: one SQLite file that records every archive file this tool saved or was
// shown, with the proof behind each. Several processes may use one library at once (two
// loggers on two ports): the file is in write-ahead-log mode, every save is one transaction,
// and a save that finds the library locked waits and tries again rather than fail.
//
// Nothing here stops a download: every operation answers with a status whose words the front
// ends show ("the library was not updated: ..."), and the file that the user keeps is saved
// whether the library could record it or not.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archive/calibration.h"
#include "library/archive_record.h"
#include "library/library_status.h"
#include "library/sqlite_connection.h"

namespace vs {

// Which records a listing shows; every part is optional. Times are Unix times.
struct RecordFilter {
    std::optional<std::uint32_t> serial;
    std::optional<std::int64_t> from;  // archives whose last sample is at or after it
    std::optional<std::int64_t> to;    // archives whose first sample is at or before it
    // Found in the description, the logger text, the file's path or the serial number,
    // without regard to the case of ASCII letters.
    std::string search;
};

class ArchiveLibrary {
public:
    ArchiveLibrary() = default;
    ArchiveLibrary(const ArchiveLibrary&) = delete;
    ArchiveLibrary& operator=(const ArchiveLibrary&) = delete;

    // Opens the library file at `path` (DefaultLibraryPath() unless the user named one),
    // creating it and its folder if there are none, and brings it up to the current version.
    LibraryStatus Open(const std::string& path);
    bool IsOpen() const { return db_.IsOpen() && version_ > 0; }
    const std::string& Path() const { return path_; }
    int SchemaVersion() const { return version_; }

    // Records `record` (its path made absolute) in one transaction, and gives it back as
    // stored: with its id, the time of saving, and the proofs of an earlier record of the
    // same file with the same bytes added (MergeProofs). An earlier record of the same path
    // whose bytes differ is replaced: the file it described is gone.
    LibraryStatus Save(ArchiveRecord& record);

    // Whether the file at `path`, whose SHA-256 is `sha256`, is a final, fully checked copy
    // read by this tool of the archive whose header is `header`: `proof` is its record, or
    // none when it is not.
    LibraryStatus ProvenCopy(const std::string& path, const std::string& sha256,
                             const RecordedHeader& header, std::optional<ArchiveRecord>& proof);

    // The copies this tool saved of a deployment while it was still the current one (they
    // may have been outgrown since), longest first.
    LibraryStatus SavedWhileCurrent(std::uint32_t serial, std::uint16_t deployment,
                                    std::uint32_t loggerStart, std::vector<ArchiveRecord>& out);

    // The record of the file at `path`, or none.
    LibraryStatus RecordOfPath(const std::string& path, std::optional<ArchiveRecord>& out);

    // The records that `filter` lets through, newest first: the latest start first, and of
    // one start the one recorded last first.
    LibraryStatus List(const RecordFilter& filter, std::vector<ArchiveRecord>& out);

    // Removes the record `id` (for a file that is gone).
    LibraryStatus Forget(std::int64_t id);

    // Calibrations (library/calibration_records.cpp).
    //
    // Records a correction (its problem refused), and gives it back with its id; `setBy`
    // becomes the login name and `setAt` the time now where they are not given.
    LibraryStatus SaveCalibration(CalibrationEntry& entry);
    // The corrections in force for logger `serial`, or for every logger, oldest first; with
    // `withdrawn`, those withdrawn as well.
    LibraryStatus Calibrations(std::optional<std::uint32_t> serial, bool withdrawn,
                               std::vector<CalibrationEntry>& out);
    // Withdraws correction `id`, by `by` (the login name when empty); `found` tells whether a
    // correction in force had that number.
    LibraryStatus WithdrawCalibration(std::int64_t id, const std::string& by, bool& found);

private:
    LibraryStatus Failure(const char* what) const;

    SqliteConnection db_;
    std::string path_;
    int version_ = 0;
};

}  // namespace vs
