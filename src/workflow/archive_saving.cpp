/*
 * Puts bytes on disk under a chosen name and turns errno values into messages. WriteFileAtomically
 * fills a hidden temporary file beside the target, flushes it, compares its length and then gives
 * it the final name, by rename or, when nothing may be replaced, through LinkWithoutReplacing.
 * Failures come back as a SaveResult built by Failure, except a wrong length, which has its own
 * flag. One process-wide atomic pointer names the temporary file meanwhile, so it can describe a
 * single write at a time.
 */
#include "workflow/archive_saving.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <utility>

#include "workflow/file_io.h"

namespace vs {

namespace {

// FileErrorText falls back on entry 0, so kGeneric must stay first. kNone has no entry and gets
// that text as well.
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

std::atomic<const char*> temporaryInProgress{nullptr};

// Publishes the temporary file's name for the lifetime of the write.
class TemporaryFileNotice {
public:
    // Stores the string's own buffer, not a copy: the string must outlive the notice and must not
    // be reallocated. mkostemp fills in the X's in place, so the published pointer then shows the
    // real name.
    explicit TemporaryFileNotice(const std::string& temp) { temporaryInProgress = temp.c_str(); }
    ~TemporaryFileNotice() { temporaryInProgress = nullptr; }
    TemporaryFileNotice(const TemporaryFileNotice&) = delete;
    TemporaryFileNotice& operator=(const TemporaryFileNotice&) = delete;
};

SaveResult Failure(int error) {
    SaveResult result;
    result.error = FileErrorFromErrno(error);
    result.systemError = error;
    return result;
}

// "a.dtf" gives ".", "/a.dtf" gives "/", and "/m/x/a.dtf" gives "/m/x".
std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// The permissions a plain create would give: 0666 less the process's umask, read from
// /proc so that no other thread sees a changed umask.
mode_t NewFileMode() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            // Offset 6 skips "Umask:", strtoul skips the blanks after it, and the digits are
            // octal: 0022 leaves 0666 & ~0022 = 0644.
            const mode_t mask = static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
            return 0666 & ~mask;
        }
    }
    // Reached when the status file cannot be read or has no such line; equals the result for a
    // umask of 0022.
    return 0644;
}

// Moves the finished temporary file to `path` without replacing anything there.
int LinkWithoutReplacing(const std::string& temp, const std::string& path) {
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    // These three mean that the call or its flag is not supported here. Every other error, EEXIST
    // included, is the final answer.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
    // File systems without the no-replace rename: a hard link refuses an existing name too.
    if (::link(temp.c_str(), path.c_str()) == 0) {
        ::unlink(temp.c_str());
        return 0;
    }
    if (errno == EEXIST)
        return EEXIST;
    // No hard links either (FAT media): check, then rename.
    struct stat existing {};
    if (::lstat(path.c_str(), &existing) == 0)
        return EEXIST;
    return ::rename(temp.c_str(), path.c_str()) == 0 ? 0 : errno;
}

}  // namespace

// The folder is looked at for ENOENT alone, and a bare file name has an empty parent path, so it
// keeps the ordinary text. The error is passed by value, so the errno set by stat does not disturb
// the message.
std::string FileAccessMessage(int error, const std::string& path) {
    if (error == ENOENT) {
        const std::string folder = std::filesystem::path(path).parent_path().string();
        struct stat status {};
        if (!folder.empty() && ::stat(folder.c_str(), &status) != 0 && errno == ENOENT)
            return "the folder " + folder + " does not exist";
    }
    const FileError kind = FileErrorFromErrno(error);
    std::string text = FileErrorText(kind, path);
    if (kind == FileError::kGeneric)
        text += std::string(" (") + std::strerror(error) + ")";
    return text;
}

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
        // EEXIST ends up here too, so a caller that must recognise a taken name compares
        // systemError, as StoreArchive does.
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
    // One replacement without a rescan: a path that itself contains "%1" is inserted as it is.
    const auto at = text.find("%1");
    if (at != std::string::npos)
        text.replace(at, 2, path);
    return text;
}

SaveResult WriteFileAtomically(const std::string& path, const std::uint8_t* bytes,
                               std::size_t length, Overwrite overwrite) {
    const auto slash = path.rfind('/');
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    // A path that is empty or ends in a slash names no file; EISDIR makes it kAccessDenied.
    if (base.empty())
        return Failure(EISDIR);
    // The same folder means the same file system as a rule, which rename and link need. mkostemp
    // requires the six X's at the very end.
    std::string temp = FolderOf(path) + "/." + base + ".XXXXXX";
    const TemporaryFileNotice notice(temp);
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return Failure(errno);

    int error = 0;
    (void)::fchmod(fd, NewFileMode());  // mkostemp's 0600 would hide the file from the group
    bool ok = WriteAll(fd, bytes, length, error);
    // The content must reach the disk before the rename, or a power cut could leave the final name
    // on an incomplete file.
    if (ok && ::fsync(fd) != 0) {
        error = errno;
        ok = false;
    }
    struct stat written {};
    // A failing fstat does not fail the save; it just leaves out the length comparison below.
    const bool lengthKnown = ok && ::fstat(fd, &written) == 0;
    // close stands left of && so that the descriptor is released after a failed write too. It can
    // report a delayed write error, but an earlier error is kept.
    if (::close(fd) != 0 && ok) {
        error = errno;
        ok = false;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return Failure(error);
    }
    if (lengthKnown && static_cast<std::size_t>(written.st_size) != length) {
        // Never put a file of the wrong length in place of what was there.
        ::unlink(temp.c_str());
        // The error stays kNone here, so callers must ask Ok() rather than compare the error
        // alone.
        SaveResult result;
        result.lengthMismatch = true;
        return result;
    }

    if (overwrite == Overwrite::kReplace) {
        if (::rename(temp.c_str(), path.c_str()) != 0)
            error = errno;
    } else {
        error = LinkWithoutReplacing(temp, path);
    }
    if (error != 0) {
        ::unlink(temp.c_str());
        return Failure(error);
    }
    // Make the new name durable too.
    const int folder = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The file already stands under its final name, so a folder that cannot be opened or flushed
    // does not turn the save into a failure.
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return {};
}

const char* TemporaryFileInProgress() {
    return temporaryInProgress.load();
}

SaveResult SaveArchive(const LoggerImage& image, const std::string& path) {
    // A used length beyond the buffer would make the write read past its end. EBADF becomes
    // kInvalidFile.
    if (!image.HasData() || image.UsedLength() > image.DataSize())
        return Failure(EBADF);
    return WriteFileAtomically(path, image.Data(), image.UsedLength());
}

}  // namespace vs
