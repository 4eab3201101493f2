// Writing a whole file atomically: a temporary file in the same folder, flushed, then renamed
// over the target, so a failed write never destroys the file that was there and leaves no
// temporary.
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

// Writes `length` bytes atomically to `path`. With kReplace an existing file is replaced only
// once the new content is complete on disk; with kNever an existing file is left alone and
// the result is kGeneric with systemError EEXIST.
SaveResult WriteFileAtomically(const std::string& path, const std::uint8_t* bytes,
                               std::size_t length, Overwrite overwrite = Overwrite::kReplace);
// The temporary file a write in progress has created (or is about to create), or null. For a
// signal handler that ends the process at once: unlink() on it is async-signal-safe.
const char* TemporaryFileInProgress();

}  // namespace vs
