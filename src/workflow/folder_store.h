// Storing the archives of a run in a folder under a file-name template, for the command
// line's download and the main window's "Save All..." and "Save Selected to Folder...". Each
// archive takes the name its own fields give it. A file that already holds the same bytes is
// left alone (unchanged); a file with other content is kept and the archive goes to the next
// free name (NAME-1.dtf, ...), unless the store is forced; and even a forced store never
// replaces a file it has written itself, so two archives whose names come out the same both
// stay.
#pragma once

#include <cstddef>
#include <set>
#include <string>

#include "archive/atomic_file.h"
#include "workflow/archive_slots.h"

namespace vs {

enum class RowStatus { kSaved, kUnchanged, kFailed, kNotRead, kNotSaved };

// What became of one row of the archive list.
struct RowOutcome {
    RowStatus status = RowStatus::kNotRead;
    std::string path;   // the file that holds the archive (saved or unchanged)
    std::string error;  // why a read archive was not saved, in words
    SaveResult save;    // for kNotSaved, the write's own result
    // Saved under NAME-1.dtf (or -2, ...): a different file already had the name.
    bool renamed = false;
};

// A slot the run never came to: no archive and no failure recorded.
inline bool IsUnread(const ArchiveSlot& slot) {
    return slot.NotRead();
}

// "out/" and "out" are the same folder; the paths shown are folder + "/" + name.
std::string WithoutTrailingSlash(std::string folder);

class FolderStore {
public:
    // `folder` must exist.
    FolderStore(std::string folder, std::string nameTemplate, bool force);

    const std::string& Folder() const { return folder_; }

    // Stores the archive of row `row`, which must be readable: kSaved, kUnchanged or
    // kNotSaved.
    RowOutcome Store(std::size_t row, const ArchiveSlots& slots);

private:
    std::string folder_;
    std::string nameTemplate_;
    bool force_;
    std::set<std::string> written_;  // names this store has written
};

}  // namespace vs
