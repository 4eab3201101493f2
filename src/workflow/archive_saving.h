// Writing an archive's image to its .dtf file: the first UsedLength bytes, nothing added.
// Writes are atomic: a temporary file in the same folder, flushed, then renamed over the
// target, so a failed write never destroys the file that was there and leaves no temporary.
#pragma once

#include <string>
#include <string_view>

#include "image/logger_image.h"

namespace vs {

enum class FileError {
    kNone,
    kGeneric,
    kFileNotFound,
    kBadPath,
    kTooManyOpenFiles,
    kAccessDenied,
    kInvalidFile,
    kRemoveCurrentDir,
    kDirectoryFull,
    kBadSeek,
    kHardIO,
    kSharingViolation,
    kLockViolation,
    kDiskFull,
    kEndOfFile,
};

FileError FileErrorFromErrno(int error);
// The message for a failed file access, with %1 replaced by the path.
std::string FileErrorText(FileError error, const std::string& path);

// The message for a failed access to `path` with errno `error`: FileErrorText, the system's
// own words added where the table has none, and a path whose folder is missing reported as
// a missing folder ("the folder /m/x does not exist") rather than a missing file.
std::string FileAccessMessage(int error, const std::string& path);

inline constexpr const char* kLengthProblemText = "Problem writing data file";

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

// The archive's first UsedLength bytes to `path`.
SaveResult SaveArchive(const LoggerImage& image, const std::string& path);

}  // namespace vs
