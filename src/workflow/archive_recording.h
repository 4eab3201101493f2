// Every archive file this tool saves is recorded in the archive library with the proof behind
// it (archive_record.h): the command line's download, the main window's "Save", "Save
// Selected to Folder..." and "Save All...". The file comes first: a library that cannot be
// opened or written never stops a save, it only leaves the save unrecorded, in words.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "archive/atomic_file.h"
#include "library/archive_library.h"
#include "workflow/archive_slots.h"

namespace vs {

// Records the archive of row `row` (readable) as saved at `path`, with the facts of its read.
// Empty on success, or why the library was not updated. A null library records nothing and
// says so.
std::string RecordSavedRow(ArchiveLibrary* library, const ArchiveSlots& slots, std::size_t row,
                           const std::string& path);

// The copies of the deployment of `image` that this tool saved into `folder` while it was
// still recording, longest first; none when the library cannot tell.
std::vector<ArchiveRecord> CopiesSavedWhileCurrent(ArchiveLibrary& library,
                                                   const std::string& folder,
                                                   const LoggerImage& image);

// Opens the library at `path`, or DefaultLibraryPath() when `path` is empty. Null, with
// `problem` in words, when it cannot be opened.
std::unique_ptr<ArchiveLibrary> OpenLibrary(const std::string& path, std::string& problem);

struct RowSave {
    SaveResult save;             // the file's own result
    std::string libraryProblem;  // empty once the library has recorded the file
};

// "Save": the archive of row `row` (readable) written to `path`, replacing what is there,
// and recorded in `library` once the file holds it.
RowSave SaveRowAs(ArchiveLibrary* library, const ArchiveSlots& slots, std::size_t row,
                  const std::string& path);

}  // namespace vs
