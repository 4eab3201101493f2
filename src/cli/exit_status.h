// What `vaultscan` tells its caller through its exit status. Each failure class has a value of
// its own so that scripts can react to it; --help lists them (ExitStatusHelp).
#pragma once

#include <string>
#include <string_view>

#include "archive/archive_file.h"

namespace vs::cli {

enum ExitStatus : int {
    kExitOk = 0,
    kExitArchiveFailed = 1,  // get, launch: the run finished but an archive could not be read
    kExitUsage = 2,          // bad command line
    kExitNoLogger = 3,       // the logger could not be reached, or the run stopped
    kExitFile = 4,           // a file or folder could not be read or written
    kExitRefused = 5,        // info/export/stats: the file is not a valid archive
    kExitNotConfirmed = 6,   // stop/launch: not confirmed; nothing was sent to the logger
    // stopped by a signal, 128 + its number (live: SIGHUP and SIGTERM only)
    kExitSigHup = 129,
    kExitSigInt = 130,
    kExitSigQuit = 131,
    kExitSigTerm = 143,
};

// What each status means, and which commands give it (empty: every command). Each command's
// --help lists the statuses that name it.
struct ExitStatusLine {
    ExitStatus status;
    const char* commands;
    const char* meaning;
};
inline constexpr ExitStatusLine kExitStatusLines[] = {
    {kExitOk, "", "success"},
    {kExitArchiveFailed, "get, launch", "the run finished, but some archive could not be read"},
    {kExitUsage, "", "usage error"},
    {kExitNoLogger, "get, live, stop, launch",
     "the logger could not be reached, or the run or conversation stopped"},
    {kExitFile, "", "a file, a folder or the output could not be read or written"},
    {kExitRefused, "info, export, stats", "a file is not a valid archive"},
    {kExitNotConfirmed, "stop, launch",
     "not confirmed (no terminal and no --yes, or not answered yes); nothing was sent"},
    {kExitSigHup, "export, get, live, launch", "stopped by SIGHUP (what was saved stays)"},
    {kExitSigInt, "export, get, launch", "stopped by SIGINT (what was saved stays)"},
    {kExitSigQuit, "export, get, launch", "stopped by SIGQUIT (what was saved stays)"},
    {kExitSigTerm, "export, get, live, launch", "stopped by SIGTERM (what was saved stays)"},
};

// "Exit status:" and a line per status: every status, each with the commands that give it,
// for the program's own --help; or those that `command` gives, for its --help.
std::string ExitStatusHelp();
std::string ExitStatusHelp(std::string_view command);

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
