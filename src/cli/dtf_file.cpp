/*
 * Reads an archive file and turns its error into an exit status and a line for stderr. Size and
 * result are copied before the error is looked at, so a failed read carries them too.
 */
#include "cli/dtf_file.h"

#include "workflow/archive_file.h"

namespace vs::cli {

DtfFile ReadDtfFile(const std::string& path) {
    ArchiveFile read = ReadArchiveFile(path);
    DtfFile file;
    file.image = std::move(read.image);
    file.fileSize = read.fileSize;
    file.result = read.result;
    switch (read.error) {
        case ArchiveFileError::kNone:
            return file;
        case ArchiveFileError::kUnreadable:
            file.status = kExitFile;
            break;
        case ArchiveFileError::kNotArchive:
            file.status = kExitRefused;
            break;
    }
    file.message = "vaultscan: " + read.message;
    return file;
}

}  // namespace vs::cli
