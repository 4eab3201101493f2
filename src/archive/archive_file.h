// Reading a saved .dtf file back into an archive image. The file is untrusted: it is read up
// to the largest memory a logger has, and LoadImage decides whether it is an archive. Only a
// regular file is opened; a folder, FIFO or device is refused at once, except for standard
// input when it is asked for. A file longer than its archive is read, and what follows the
// archive is counted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/result_code.h"
#include "image/logger_image.h"

namespace vs {

// The largest memory of the logger, and so the longest archive a file can hold.
inline constexpr std::size_t kMaxArchiveFile = 65536;

enum class ArchiveFileError {
    kNone,
    kUnreadable,  // the file could not be opened or read
    kNotArchive,  // it was read, but LoadImage refused it (`result`)
};

struct ArchiveFile {
    std::unique_ptr<LoggerImage> image;  // set when the file holds a valid archive
    std::uint64_t fileSize = 0;
    std::uint64_t trailingBytes = 0;  // bytes after the archive's end, which were ignored
    ResultCode result = rc::kOk;      // LoadImage's code when the file was read
    ArchiveFileError error = ArchiveFileError::kNone;
    std::string message;  // one line, without a program-name prefix, in words about files
};

// The name that reads the archive from standard input, as the command line gives it.
inline constexpr const char* kStandardInputName = "-";

// The archive in the file `path`, or on standard input for kStandardInputName.
ArchiveFile ReadArchiveFile(const std::string& path);

// Reads up to `limit` bytes of the regular file at `path`, refusing anything else in the same
// way; `fileSize` is its whole length. False with `message` set (naming the path) on failure.
bool ReadRegularFile(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& bytes,
                     std::uint64_t& fileSize, std::string& message);

}  // namespace vs
