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

// The file's fields as `info --json` and `export --format json` give them: file, result,
// file_size, trailing_bytes, then the archive's description.
nlohmann::ordered_json ArchiveInfoJson(const std::string& path, const ArchiveFile& file,
                                       TimeBase times);

// What is odd about an archive that was read, one "vaultscan: PATH: NOTE" line each on
// stderr.
void PrintArchiveNotes(const std::string& path, const LoggerImage& image);

// Reads a file for a command over several files. One that cannot be read or is not an
// archive is reported on stderr, raises `worst` to its exit status and, with `json`, adds
// {file, result (null when unreadable), error} to `objects`; its image is then null. The
// notes of one that was read are printed.
ArchiveFile ReadArchiveOrReport(const std::string& path, bool json, nlohmann::ordered_json& objects,
                                ExitStatus& worst);

}  // namespace vs::cli
