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

struct DtfFile {
    std::unique_ptr<LoggerImage> image;  // set when the file holds a valid archive
    std::uint64_t fileSize = 0;
    ResultCode result = 0;        // LoadImage's code when the file was read
    ExitStatus status = kExitOk;  // kExitFile: unreadable; kExitRefused: not valid
    std::string message;          // one line for stderr when status is not kExitOk
};

DtfFile ReadDtfFile(const std::string& path);

}  // namespace vs::cli
