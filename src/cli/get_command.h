// `vaultscan get --port PORT`: the main window's "Get Archives" and "Save" for the command
// line. Downloads the logger's eight archives into the output folder (folder_download.h),
// reading failed ones again on request, and shows what became of each.
#pragma once

#include <string>

#include "archive/file_naming.h"
#include "cli/command.h"

namespace vs::cli {

struct GetOptions {
    std::string port;
    std::string folder = ".";
    std::string nameTemplate = std::string(kDefaultNameTemplate);
    int retries = 0;
    bool force = false;
    bool all = false;     // read every archive in full, even one the folder holds a proven copy of
    std::string library;  // the archive library; empty for the default
    bool json = false;
    bool quiet = false;
    std::string zone;
};

Command AddGetCommand(CLI::App& app);
ExitStatus RunGet(const GetOptions& options);

}  // namespace vs::cli
