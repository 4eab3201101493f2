// `vaultscan info FILE...`: what a saved archive holds, for a person or (--json) a program.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/exit_status.h"
#include "workflow/archive_file.h"
#include "workflow/iso_time.h"

namespace vs::cli {

struct InfoOptions {
    std::vector<std::string> files;
    bool json = false;
    bool utc = false;  // times in UTC instead of local time
};

ExitStatus RunInfo(const InfoOptions& options);

// The file's fields as `info --json` and `export --format json` give them: file, result,
// file_size, trailing_bytes, then the archive's description.
nlohmann::ordered_json ArchiveInfoJson(const std::string& path, const ArchiveFile& file,
                                       TimeBase times);

}  // namespace vs::cli
