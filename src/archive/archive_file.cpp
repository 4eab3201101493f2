#include "archive/archive_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "archive/file_error.h"
#include "archive/file_io.h"
#include "image/header_layout.h"

namespace vs {

namespace {

// Only a regular file can hold an archive. Anything else is refused before it is opened:
// opening a FIFO waits for a writer, and opening a serial device can wake what is on it.
bool IsRegular(const struct stat& status, const std::string& path, std::string& message) {
    if (S_ISDIR(status.st_mode)) {
        message = path + " is a folder";
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        message = path + " is not a regular file";
        return false;
    }
    return true;
}

const std::string kNotArchive = "not an archive (.dtf): ";
const std::string kDamaged = "a damaged archive (.dtf): ";

// Why LoadImage refused the bytes, in words about a file. The result codes are shared with
// retrieval, where some of them also mean a fault on the line; here only the file's own cause
// is possible, and where a code still has several, the bytes tell which one it was.
std::string RefusalText(ResultCode result, const std::vector<std::uint8_t>& bytes,
                        const LoggerImage& image) {
    switch (result) {
        case rc::kImageTruncated:
            if (bytes.size() < header::kLaunchHeaderSize) {
                return kNotArchive + std::to_string(bytes.size()) +
                       " bytes, shorter than the header of an archive";
            }
            return kDamaged + std::string("it ends before its end-of-data marker");
        case rc::kWrongDevice:
            return kNotArchive + std::string("its device type byte is ") +
                   std::to_string(bytes[header::kDeviceType]) + "; an archive's is " +
                   std::to_string(header::kLoggerDeviceType);
        case rc::kLevelTooLow:
            return kNotArchive + std::string("its level byte is ") +
                   std::to_string(bytes[header::kLevel]) + "; an archive's is above " +
                   std::to_string(header::kMinimumLevel - 1);
        case rc::kHeaderChecksum:
            return kNotArchive + std::string("its header checksum does not match");
        case rc::kLayoutRefused:
            if (image.Layout() != nullptr &&
                image.Layout()->BytesConsumed() > header::kLayoutArea) {
                return kDamaged + std::string("its channel layout block runs past its ") +
                       std::to_string(header::kLayoutArea) + " bytes";
            }
            return kDamaged + std::string(
                                  "its channel layout block names a sensor, conversion or "
                                  "parameter that is not known");
        case rc::kLayoutVersion:
            return kNotArchive + std::string(
                                     "its channel layout block is of a version above 2, from a "
                                     "newer logger");
        case rc::kNoMemory:
            return "not enough memory to read it";
        default:
            return kDamaged + std::string(ResultCodeMeaning(result, CodeSource::kFile));
    }
}

// The archive in `bytes`, read from the file of `path` (`size` bytes long).
void LoadArchive(const std::string& path, const std::vector<std::uint8_t>& bytes,
                 std::uint64_t size, ArchiveFile& file) {
    file.fileSize = size;
    auto image = std::make_unique<LoggerImage>();
    file.result = image->LoadImage(bytes.data(), bytes.size());
    if (file.result != rc::kOk) {
        file.error = ArchiveFileError::kNotArchive;
        file.message = path + ": " + RefusalText(file.result, bytes, *image) + " (error #" +
                       std::to_string(file.result) + ")";
        return;
    }
    if (file.fileSize > image->UsedLength())
        file.trailingBytes = file.fileSize - image->UsedLength();
    file.image = std::move(image);
}

// Standard input: a pipe or a redirected file, read to its end (what follows the longest
// archive is only counted, and only up to a bound, in case it never ends). A terminal is
// refused, as a person typing an archive is not what was meant.
ArchiveFile ReadStandardInput() {
    ArchiveFile file;
    const std::string name = "standard input";
    if (::isatty(STDIN_FILENO)) {
        file.error = ArchiveFileError::kUnreadable;
        file.message = name + " is a terminal; give a file, or pipe one into it";
        return file;
    }
    std::vector<std::uint8_t> bytes;
    if (!ReadUpTo(STDIN_FILENO, kMaxArchiveFile, bytes)) {
        file.error = ArchiveFileError::kUnreadable;
        file.message = FileAccessMessage(errno, name);
        return file;
    }
    std::uint64_t size = bytes.size();
    std::vector<std::uint8_t> rest;
    constexpr std::uint64_t kCountedAtMost = std::uint64_t{1} << 26;
    while (size < kCountedAtMost && ReadUpTo(STDIN_FILENO, kMaxArchiveFile, rest) && !rest.empty())
        size += rest.size();
    LoadArchive(name, bytes, size, file);
    return file;
}

}  // namespace

bool ReadRegularFile(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& bytes,
                     std::uint64_t& fileSize, std::string& message) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        message = FileAccessMessage(errno, path);
        return false;
    }
    if (!IsRegular(status, path, message))
        return false;
    // Non-blocking, and checked again once open, in case the name has been given to a FIFO
    // in the meantime.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        message = FileAccessMessage(errno, path);
        return false;
    }
    int error = 0;
    if (::fstat(fd, &status) != 0) {
        error = errno;
    } else if (!IsRegular(status, path, message)) {
        ::close(fd);
        return false;
    } else if (!ReadUpTo(fd, limit, bytes)) {
        error = errno;
    }
    ::close(fd);
    if (error != 0) {
        message = FileAccessMessage(error, path);
        return false;
    }
    fileSize = static_cast<std::uint64_t>(status.st_size);
    return true;
}

ArchiveFile ReadArchiveFile(const std::string& path) {
    if (path == kStandardInputName)
        return ReadStandardInput();
    ArchiveFile file;
    std::vector<std::uint8_t> bytes;
    if (!ReadRegularFile(path, kMaxArchiveFile, bytes, file.fileSize, file.message)) {
        file.error = ArchiveFileError::kUnreadable;
        return file;
    }
    LoadArchive(path, bytes, file.fileSize, file);
    return file;
}

}  // namespace vs
