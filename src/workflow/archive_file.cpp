/*
 * Loads an archive file from disk into a LoggerImage, or explains in words why it could not. The
 * bytes are read in full and the descriptor closed before the image decodes them. Failures of the
 * system calls are reported as unreadable, and content the image refuses as not an archive, with
 * the result code.
 */
#include "workflow/archive_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "workflow/archive_saving.h"

namespace vs {

namespace {

std::string ReadErrorMessage(int error, const std::string& path) {
    const FileError kind = FileErrorFromErrno(error);
    std::string text = FileErrorText(kind, path);
    // The generic text does not identify the cause, so the system's own description is added.
    if (kind == FileError::kGeneric)
        text += std::string(" (") + std::strerror(error) + ")";
    return text;
}

// Reads up to `limit` bytes; false with errno set on a read error.
bool ReadUpTo(int fd, std::size_t limit, std::vector<std::uint8_t>& bytes) {
    bytes.resize(limit);
    std::size_t filled = 0;
    while (filled < limit) {
        // One read may return fewer bytes than asked for, so the loop goes on until the limit or
        // the end of the file. A read interrupted by a signal is simply repeated.
        const ssize_t n = ::read(fd, bytes.data() + filled, limit - filled);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            break;
        filled += static_cast<std::size_t>(n);
    }
    // Drops the unused tail, so the size is the number of bytes really read.
    bytes.resize(filled);
    return true;
}

}  // namespace

ArchiveFile ReadArchiveFile(const std::string& path) {
    ArchiveFile file;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        file.error = ArchiveFileError::kUnreadable;
        file.message = ReadErrorMessage(errno, path);
        return file;
    }
    struct stat status {};
    std::vector<std::uint8_t> bytes;
    int error = 0;
    if (::fstat(fd, &status) != 0) {
        // Saved at once, since the close below may overwrite errno.
        error = errno;
    } else if (S_ISDIR(status.st_mode)) {
        // Opening a directory read-only succeeds, so it has to be turned away here.
        error = EISDIR;
    } else if (!ReadUpTo(fd, kMaxArchiveFile, bytes)) {
        error = errno;
    }
    ::close(fd);
    if (error != 0) {
        file.error = ArchiveFileError::kUnreadable;
        file.message = ReadErrorMessage(error, path);
        return file;
    }
    // A regular file reports its size on disk, even beyond the read limit. Pipes and devices have
    // no useful size there, so the bytes received are counted.
    file.fileSize =
        S_ISREG(status.st_mode) ? static_cast<std::uint64_t>(status.st_size) : bytes.size();

    auto image = std::make_unique<LoggerImage>();
    file.result = image->LoadImage(bytes.data(), bytes.size());
    if (file.result != rc::kOk) {
        file.error = ArchiveFileError::kNotArchive;
        file.message = path + ": not a valid archive (error #" + std::to_string(file.result) +
                       ": " + std::string(ResultCodeMeaning(file.result, CodeSource::kFile)) + ")";
        return file;
    }
    // Handed over only after a successful load, so a result with an error carries no image.
    file.image = std::move(image);
    return file;
}

}  // namespace vs
