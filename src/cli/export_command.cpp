#include "cli/export_command.h"

#include <algorithm>
#include <cstdio>

#include "cli/terminal_text.h"

namespace vs::cli {

namespace {

ExitStatus ExitStatusOf(ExportProblem problem) {
    switch (problem) {
        case ExportProblem::kNone:
            return kExitOk;
        case ExportProblem::kNotArchive:
            return kExitRefused;
        case ExportProblem::kNeedsFolder:
            return kExitUsage;
        case ExportProblem::kUnreadable:
        case ExportProblem::kNotWritten:
            return kExitFile;
    }
    return kExitFile;
}

}  // namespace

ExitStatus RunExport(const ExportOptions& options) {
    ExportRequest request;
    request.files = options.files;
    request.output = options.output;
    request.format = options.format;
    request.times = options.utc ? TimeBase::kUtc : TimeBase::kLocal;
    ExitStatus worst = kExitOk;
    for (const ExportResult& result : ExportArchiveFiles(request)) {
        if (result.problem == ExportProblem::kNeedsFolder) {
            std::fprintf(stderr, "vaultscan export: %s (-o FOLDER)\n", result.message.c_str());
        } else {
            std::fprintf(stderr, "vaultscan: %s\n", PrintableText(result.message).c_str());
        }
        worst = std::max(worst, ExitStatusOf(result.problem));
    }
    return worst;
}

}  // namespace vs::cli
