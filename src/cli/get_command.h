// `vaultscan get --port PORT`: the main window's "Get Archives" and "Save" for the command
// line. Reads the logger's eight archives, reads failed ones again on request, and stores
// every archive that was read in the output folder without ever clobbering a file.
#pragma once

#include <string>

#include "archive/file_naming.h"
#include "cli/exit_status.h"
#include "cli/get_report.h"
#include "workflow/archive_slots.h"

namespace vs::cli {

struct GetOptions {
    std::string port;
    std::string folder = ".";
    std::string nameTemplate = std::string(kDefaultNameTemplate);
    int retries = 0;
    bool force = false;
    bool all = false;  // read every archive in full, even one the folder already holds
    bool json = false;
    bool quiet = false;
};

// What a run read and how each row was stored, for a command that builds on `get`.
struct GetReport {
    ArchiveSlots slots;
    std::vector<RowOutcome> outcomes;
};

// The folder must exist and take files before the logger is read: a download takes minutes.
// False with `message` set when it does not.
bool CheckOutputFolder(const std::string& folder, std::string& message);

ExitStatus RunGet(const GetOptions& options, GetReport* report = nullptr);

}  // namespace vs::cli
