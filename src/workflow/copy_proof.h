// Whether a folder holds a proven copy of an archive whose header has just arrived, so that
// its data blocks need not be read: a valid archive file there whose first 244 bytes are the
// header and whose SHA-256 the archive library records as that of a final, fully checked
// copy of it, read by this tool (ProvesArchive). A header alone proves nothing. When there
// is no such copy the answer says why, in the words the front ends show.
#pragma once

#include <string>

#include "archive/folder_files.h"
#include "library/archive_library.h"
#include "workflow/retrieval_run.h"

namespace vs {

// Why a row's data blocks were skipped or read in full.
namespace because {
inline constexpr const char* kProvenCopy = "proven copy in the folder";
inline constexpr const char* kCurrentArchive = "current archive";
inline constexpr const char* kReadAll = "every archive read (--all)";
inline constexpr const char* kNoCopy = "no copy in the folder";
inline constexpr const char* kNoLibrary = "library not available";
inline constexpr const char* kUnknownCopy = "copy unknown to the library";
inline constexpr const char* kChangedCopy = "copy changed since it was saved";
inline constexpr const char* kAddedCopy = "copy not read by this tool";
inline constexpr const char* kCurrentCopy = "copy saved while the archive was current";
inline constexpr const char* kUncheckedCopy = "copy not fully checked";
}  // namespace because

struct CopyProof {
    HeldCopy copy;       // the proven copy, or no image
    std::string path;    // its file
    std::string reason;  // because::kProvenCopy, or why the archive must be read in full
};

// `files` are those of `folder`. `library` may be null (it could not be opened): nothing is
// proven then.
CopyProof FindProvenCopy(ArchiveLibrary* library, const std::string& folder,
                         const FolderArchives& files, const LoggerImage& header);

}  // namespace vs
