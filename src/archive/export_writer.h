// Where an export of an archive goes, and what it may never replace. An export can be made
// again from its archive at any time; the archive is what the user keeps. So an export never
// writes over its own archive (under whatever name it goes by) nor over any other file that
// holds a valid archive. A regular file is replaced atomically, through the symbolic links
// that lead to it, which stay; a FIFO, /dev/null and this process's own terminal or standard
// output are written as they are, and every other device is refused; the names of the
// standard output add to it. Several archives go into a folder, one file each.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/iso_time.h"
#include "image/logger_image.h"

namespace vs {

enum class ExportFormat { kCsv, kJson };

enum class ExportProblem {
    kNone,
    kUnreadable,   // the archive file could not be read
    kNotArchive,   // the file is not a valid archive
    kNotWritten,   // the output is refused or could not be written; nothing replaced
    kNeedsFolder,  // several archives and no folder to put their exports in
};

struct ExportResult {
    ExportProblem problem = ExportProblem::kNone;
    std::string message;  // one line without a program-name prefix; empty when written
};

// Empty, "-", /dev/stdout, /dev/fd/1 and /proc/self/fd/1. Replacing the file behind one of
// them would destroy what the caller collects there (a log opened for appending, say).
bool IsStandardOutput(const std::string& path);

// Writes `bytes`, made from the archive file `archive` (empty for an archive not saved), to
// `output`.
ExportResult WriteExport(const std::string& archive, const std::string& output,
                         std::string_view bytes);

struct ExportRequest {
    std::vector<std::string> files;
    std::string output;  // the standard output, a file, or an existing folder
    ExportFormat format = ExportFormat::kCsv;
    TimeBase times = TimeBase::kLocal;
    // As it happens: an archive was read (before its export is written), or something went
    // wrong.
    std::function<void(const std::string& path, const LoggerImage& image)> read;
    std::function<void(const ExportResult& problem)> problem;
};

// Exports every file of the request: one file to the standard output or to a file, or into a
// folder as NAME.csv / NAME.json for each NAME.dtf, which several files need. What went
// wrong, in order; empty when everything was written.
std::vector<ExportResult> ExportArchiveFiles(const ExportRequest& request);

}  // namespace vs
