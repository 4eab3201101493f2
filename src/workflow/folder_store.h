// Storing the archives of a run in a folder under a file-name template, for the command
// line's download and the main window's "Save All..." and "Save Selected to Folder...". Each
// archive takes the name its own fields give it. A file that already holds the same bytes is
// left alone (unchanged); a file with other content is kept and the archive goes to the next
// free name (NAME-1.dtf, ...), unless the store is forced; and even a forced store never
// replaces a file it has written itself, so two archives whose names come out the same both
// stay.
//
// With the archive library, every file stored is recorded there with the facts of its read,
// and a copy that this tool saved into the folder while its deployment was still recording is
// replaced, atomically and under its own name, by a later read that holds all of it and more
// (ExtendsCopy), so that the folder keeps one file per deployment, the longest. Once the
// logger's ring has gone round again (the wrap count rose) the old copy holds samples the new
// one lacks, and both stay.
#pragma once

#include <cstddef>
#include <set>
#include <string>

#include "archive/atomic_file.h"
#include "library/archive_library.h"
#include "workflow/archive_slots.h"

namespace vs {

// kEmpty: the archive slot holds no deployment, so there is nothing to save.
enum class RowStatus { kSaved, kUnchanged, kFailed, kNotRead, kNotSaved, kEmpty };

// What became of one row of the archive list.
struct RowOutcome {
    RowStatus status = RowStatus::kNotRead;
    std::string path;   // the file that holds the archive (saved or unchanged)
    std::string error;  // why a read archive was not saved, in words
    SaveResult save;    // for kNotSaved, the write's own result
    // A download tells why the archive's data blocks were skipped (a proven copy) or read in
    // full; one of the two is set for every row whose header arrived.
    std::string skippedBecause;
    std::string readBecause;
    // `path` held a shorter copy of this deployment, saved while it was still recording, and
    // now holds the whole of it.
    bool outgrewCopy = false;
    // Why the library did not record the file; empty when it did or has no part in the store.
    std::string libraryProblem;
    // Saved under NAME-1.dtf (or -2, ...): a different file already had the name.
    bool renamed = false;
};

// A slot the run never came to: no archive, no failure recorded, not found empty.
inline bool IsUnread(const ArchiveSlot& slot) {
    return slot.NotRead();
}

// "out/" and "out" are the same folder; the paths shown are folder + "/" + name.
std::string WithoutTrailingSlash(std::string folder);

class FolderStore {
public:
    // `folder` must exist. `library` (kept by the caller) may be null: nothing is recorded
    // and no copy is known to have been outgrown.
    FolderStore(std::string folder, std::string nameTemplate, bool force,
                ArchiveLibrary* library = nullptr);

    const std::string& Folder() const { return folder_; }

    // Stores the archive of row `row`, which must be readable: kSaved, kUnchanged or
    // kNotSaved.
    RowOutcome Store(std::size_t row, const ArchiveSlots& slots);

private:
    // Replaces a copy in the folder that the archive of `row` outgrew; false when there is none.
    bool ReplaceOutgrownCopy(std::size_t row, const ArchiveSlots& slots, RowOutcome& outcome);

    std::string folder_;
    std::string nameTemplate_;
    bool force_;
    ArchiveLibrary* library_;
    std::set<std::string> written_;  // names this store has written
};

}  // namespace vs
