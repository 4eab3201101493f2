// What the commands that read .dtf files share: the files, --json, the zone the logger was
// launched in (--tz) and --utc; and how one of several files that cannot be used is reported.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "archive/archive_file.h"
#include "archive/iso_time.h"
#include "cli/exit_status.h"

namespace CLI {
class App;
}

namespace vs::cli {

struct FileInputs {
    std::vector<std::string> files;
    bool json = false;
    bool utc = false;  // times in UTC instead of local time
    std::string zone;
    TimeBase Times() const { return utc ? TimeBase::kUtc : TimeBase::kLocal; }
};

// FILE... (required, `fileHelp`), --json when the command has it, --tz and --utc.
void AddFileInputs(CLI::App& command, FileInputs& inputs, const char* fileHelp, bool json = true);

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
