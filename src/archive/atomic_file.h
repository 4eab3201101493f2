// Writing a whole file atomically: a temporary file in the same folder, complete, then renamed
// over the target, so a failed write never destroys the file that was there and leaves no
// temporary. Every file the program writes goes this way; what cannot be made again (an
// archive) is flushed to the disk first, what can (an export, a plot) need not be.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "archive/file_error.h"

namespace vs {

struct SaveResult {
    FileError error = FileError::kNone;  // kNone: the file holds the image
    int systemError = 0;                 // errno of the failure
    bool lengthMismatch = false;         // written, but the file's length is not UsedLength
    bool Ok() const { return error == FileError::kNone && !lengthMismatch; }
};

enum class Overwrite { kReplace, kNever };
// kSynced: the file and its name are on the disk before the call returns.
enum class Durability { kSynced, kUnsynced };

// Writes `length` bytes atomically to `path`. With kReplace whatever is at `path` (a symbolic
// link too, see FollowLinks) is replaced only once the new content is complete; with kNever an
// existing file is left alone and the result is kGeneric with systemError EEXIST.
SaveResult WriteFileAtomically(const std::string& path, const std::uint8_t* bytes,
                               std::size_t length, Overwrite overwrite = Overwrite::kReplace,
                               Durability durability = Durability::kSynced);

// The file `path` ends at once its symbolic links are followed, whether that file exists or
// not: for a write that replaces a link's target and keeps the link.
std::string FollowLinks(std::string path);
// The temporary file a write in progress has created (or is about to create), or null. For a
// signal handler that ends the process at once: unlink() on it is async-signal-safe.
const char* TemporaryFileInProgress();

}  // namespace vs
