// `vaultscan info FILE...`: what a saved archive holds, for a person or (--json) a program.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "archive/archive_file.h"
#include "archive/iso_time.h"
#include "cli/exit_status.h"

namespace vs::cli {

struct InfoOptions {
    std::vector<std::string> files;
    bool json = false;
    bool utc = false;  // times in UTC instead of local time
};

ExitStatus RunInfo(const InfoOptions& options);

// Reads a file for a command over several files. One that cannot be read or is not an
// archive is reported on stderr, raises `worst` to its exit status and, with `json`, adds
// {file, result (null when unreadable), error} to `objects`; its image is then null.
ArchiveFile ReadArchiveOrReport(const std::string& path, bool json, nlohmann::ordered_json& objects,
                                ExitStatus& worst);

}  // namespace vs::cli
