// A folder download (folder_download.h) as the command line shows it, for `get` and
// `launch`: a progress bar on stderr when it is a terminal, notes and errors above it, the
// first SIGINT, SIGTERM or SIGHUP as a stop; then the archive table on stdout (or, with
// --json, one object) and the exit status that tells how it ended.
#pragma once

#include <string>

#include "cli/exit_status.h"

namespace CLI {
class App;
}

#include "link/port_name.h"
#include "workflow/folder_download.h"

namespace vs::cli {

// --library PATH on the commands that save archives.
void AddLibraryOption(CLI::App& command, std::string& library);

struct DownloadDisplay {
    bool quiet = false;  // no bar and no notes; errors are still reported
    bool json = false;
};

// `request` needs only what the user asked for: its port, stop flag and listeners are set
// here. `report` receives the download's report. A library that was not updated is said on
// stderr; the exit status does not change for it (the files are saved).
ExitStatus DownloadOnTerminal(const ResolvedPort& port, DownloadRequest request,
                              const DownloadDisplay& display, DownloadReport& report);

}  // namespace vs::cli
