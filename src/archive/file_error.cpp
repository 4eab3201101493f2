/*
 * Puts a failed file access into a sentence for the user. An errno value is sorted into a smaller
 * set of kinds, the kind picks a message from a table, and the path takes the place of the %1 mark
 * in it. The entry point that starts from errno adds to this: it looks for a missing parent folder
 * first, and it appends the system's wording when the kind is only the generic one.
 */
#include "archive/file_error.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

namespace vs {

namespace {

// The generic entry must stay first, because its text also serves any kind that has no entry, such
// as kNone. The size has to match the list: a larger number would leave entries with a null text.
constexpr std::array<std::pair<FileError, const char*>, 14> kFileErrorTexts{{
    {FileError::kGeneric, "An unknown error occurred while accessing %1."},
    {FileError::kFileNotFound, "%1 was not found."},
    {FileError::kBadPath, "%1 contains an invalid path."},
    {FileError::kTooManyOpenFiles, "%1 could not be opened because there are too many open files."},
    {FileError::kAccessDenied, "Access to %1 was denied."},
    {FileError::kInvalidFile, "An invalid file handle was associated with %1."},
    {FileError::kRemoveCurrentDir, "%1 could not be removed because it is the current directory."},
    {FileError::kDirectoryFull, "%1 could not be created because the directory is full."},
    {FileError::kBadSeek, "Seek failed on %1"},
    {FileError::kHardIO, "A hardware I/O error was reported while accessing %1."},
    {FileError::kSharingViolation, "A sharing violation occurred while accessing %1."},
    {FileError::kLockViolation, "A locking violation occurred while accessing %1."},
    {FileError::kDiskFull, "Disk full while accessing %1."},
    {FileError::kEndOfFile, "An attempt was made to access %1 past its end."},
}};

}  // namespace

std::string FileAccessMessage(int error, const std::string& path) {
    if (error == ENOENT) {
        // A bare file name has no parent path, so it skips the folder check and is reported as a
        // missing file.
        const std::string folder = std::filesystem::path(path).parent_path().string();
        struct stat status {};
        // This stat overwrites errno, which does no harm to the message because the first failure
        // came in as `error`.
        if (!folder.empty() && ::stat(folder.c_str(), &status) != 0 && errno == ENOENT)
            return "the folder " + folder + " does not exist";
    }
    const FileError kind = FileErrorFromErrno(error);
    std::string text = FileErrorText(kind, path);
    if (kind == FileError::kGeneric)
        text += std::string(" (") + std::strerror(error) + ")";
    return text;
}

// Several errno values share one kind, so detail is lost here: EFBIG, a file grown past a size
// limit, reads as a full disk, and EISDIR as denied access.
FileError FileErrorFromErrno(int error) {
    switch (error) {
        case 0:
            return FileError::kNone;
        case ENOENT:
            return FileError::kFileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return FileError::kBadPath;
        case EMFILE:
        case ENFILE:
            return FileError::kTooManyOpenFiles;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
            return FileError::kAccessDenied;
        case EBADF:
            return FileError::kInvalidFile;
        case EMLINK:
            return FileError::kDirectoryFull;
        case ESPIPE:
            return FileError::kBadSeek;
        case EIO:
            return FileError::kHardIO;
        case EBUSY:
        case ETXTBSY:
            return FileError::kSharingViolation;
        case ENOLCK:
        case EDEADLK:
            return FileError::kLockViolation;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return FileError::kDiskFull;
        default:
            return FileError::kGeneric;
    }
}

std::string FileErrorText(FileError error, const std::string& path) {
    std::string text = kFileErrorTexts[0].second;
    for (const auto& [e, t] : kFileErrorTexts) {
        if (e == error)
            text = t;
    }
    // Only the first mark is replaced and the result is not searched again, so a path that itself
    // contains "%1" comes out unchanged.
    const auto at = text.find("%1");
    if (at != std::string::npos)
        text.replace(at, 2, path);
    return text;
}

}  // namespace vs
