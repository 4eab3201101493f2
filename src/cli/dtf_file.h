// Reading a saved .dtf file back into an archive image. The file is untrusted: it is read up
// to the largest memory a logger has, and LoadImage decides whether it is an archive.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "cli/exit_status.h"
#include "core/result_code.h"
#include "image/logger_image.h"

namespace vs::cli {

// The largest memory of the logger, and so the longest archive a file can hold.
inline constexpr std::size_t kMaxArchiveFile = 65536;

struct DtfFile {
    std::unique_ptr<LoggerImage> image;  // set when the file holds a valid archive
    std::uint64_t fileSize = 0;
    ResultCode result = rc::kOk;  // LoadImage's code when the file was read
    ExitStatus status = kExitOk;  // kExitFile: unreadable; kExitRefused: not valid
    std::string message;          // one line for stderr when status is not kExitOk
};

DtfFile ReadDtfFile(const std::string& path);

}  // namespace vs::cli
