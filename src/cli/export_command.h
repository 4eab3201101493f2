// `vaultscan export FILE...`: every sample of saved archives with every stored measurement in
// engineering units, as CSV (the default) or JSON, to stdout, to a file, or into a folder as
// NAME.csv / NAME.json, as the export writer puts it (export_writer.h).
#pragma once

#include <string>

#include "archive/export_writer.h"
#include "cli/command.h"
#include "cli/file_inputs.h"

namespace vs::cli {

struct ExportOptions : FileInputs {
    std::string output;  // empty or "-": stdout; an existing folder: one file per input
    ExportFormat format = ExportFormat::kCsv;
};

Command AddExportCommand(CLI::App& app);
ExitStatus RunExport(const ExportOptions& options);

}  // namespace vs::cli
