// What went wrong with a file, in the user's words: the kinds of failure, chosen from errno,
// and the message for each, with the path filled in.
#pragma once

#include <string>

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

}  // namespace vs
