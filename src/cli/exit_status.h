// What `vaultscan` tells its caller through its exit status. Each failure class has a value of
// its own so that scripts can react to it; --help lists them (kExitStatusHelp).
#pragma once

#include "workflow/archive_file.h"

namespace vs::cli {

enum ExitStatus : int {
    kExitOk = 0,
    kExitArchiveFailed = 1,  // get: the run finished but an archive could not be read
    kExitUsage = 2,          // bad command line
    kExitNoLogger = 3,       // get: the logger could not be reached, or the run stopped
    kExitFile = 4,           // a file or folder could not be read or written
    kExitRefused = 5,        // info/export: the file is not a valid archive
};

inline constexpr const char* kExitStatusHelp =
    "Exit status:\n"
    "  0  success\n"
    "  1  get: the run finished, but some archive could not be read\n"
    "  2  usage error\n"
    "  3  get: the logger could not be reached, or the run stopped\n"
    "  4  a file or folder could not be read or written\n"
    "  5  info, export: a file is not a valid archive\n";

// What a failed read of an archive file tells the caller.
inline ExitStatus ExitStatusOf(ArchiveFileError error) {
    switch (error) {
        case ArchiveFileError::kNone:
            return kExitOk;
        case ArchiveFileError::kUnreadable:
            return kExitFile;
        case ArchiveFileError::kNotArchive:
            return kExitRefused;
    }
    return kExitFile;
}

}  // namespace vs::cli
