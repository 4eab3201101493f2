// `vaultscan info FILE...`: what a saved archive holds, for a person or (--json) a program.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/exit_status.h"
#include "image/logger_image.h"

namespace vs::cli {

struct InfoOptions {
    std::vector<std::string> files;
    bool json = false;
};

ExitStatus RunInfo(const InfoOptions& options);

// The file's fields as `info --json` and `export --format json` give them: file, result,
// file_size, then the archive's description.
nlohmann::ordered_json ArchiveInfoJson(const std::string& path, std::uint64_t fileSize,
                                       const LoggerImage& image);

}  // namespace vs::cli
