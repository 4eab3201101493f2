// `vaultscan export FILE`: every sample of a saved archive with every measurement in
// engineering units, as CSV (the default) or JSON, to stdout or atomically to a file.
#pragma once

#include <string>

#include "cli/exit_status.h"

namespace vs::cli {

enum class ExportFormat { kCsv, kJson };

struct ExportOptions {
    std::string file;
    std::string output;  // empty or "-": stdout
    ExportFormat format = ExportFormat::kCsv;
};

ExitStatus RunExport(const ExportOptions& options);

}  // namespace vs::cli
