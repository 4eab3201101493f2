// What `vaultscan get` shows once the run is over: the archive list as a table, with the
// summary line above it and the file of each row, or (--json) one object for programs.
#pragma once

#include <string>

#include "workflow/folder_download.h"

namespace vs::cli {

// `status` of a row in the JSON object: saved, unchanged, failed, not-read, not-saved.
const char* StatusName(RowStatus status);

void PrintArchiveTable(const DownloadReport& report);

// `device` is the port's device, `error` why the download did not complete.
void PrintRunJson(const DownloadReport& report, const std::string& device,
                  const std::string& error);

}  // namespace vs::cli
