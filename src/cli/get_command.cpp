#include "cli/get_command.h"

#include "cli/logger_contact.h"
#include "cli/terminal_download.h"

namespace vs::cli {

ExitStatus RunGet(const GetOptions& options) {
    ResolvedPort port;
    if (!ReadPortOption(options.port, port))
        return kExitUsage;
    DownloadRequest request;
    request.folder = options.folder;
    request.nameTemplate = options.nameTemplate;
    request.retries = options.retries;
    request.force = options.force;
    request.readAll = options.all;
    DownloadReport report;
    return DownloadOnTerminal(port, request, {.quiet = options.quiet, .json = options.json},
                              report);
}

}  // namespace vs::cli
