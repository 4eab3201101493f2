// `vaultscan export FILE...`: every sample of saved archives with every stored measurement in
// engineering units, as CSV (the default) or JSON, to stdout, to a file, or into a folder as
// NAME.csv / NAME.json, as the export writer puts it (export_writer.h).
#pragma once

#include <string>
#include <vector>

#include "archive/export_writer.h"
#include "cli/exit_status.h"

namespace vs::cli {

struct ExportOptions {
    std::vector<std::string> files;
    std::string output;  // empty or "-": stdout; an existing folder: one file per input
    ExportFormat format = ExportFormat::kCsv;
    bool utc = false;  // times in UTC instead of local time
};

ExitStatus RunExport(const ExportOptions& options);

}  // namespace vs::cli
