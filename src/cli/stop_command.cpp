#include "cli/stop_command.h"

#include <cstdio>

#include <CLI/CLI.hpp>

#include "cli/confirmation.h"
#include "cli/logger_contact.h"
#include "cli/terminal_text.h"
#include "protocol/archive_session.h"
#include "workflow/run_explanation.h"

namespace vs::cli {

CLI::App* AddStopCommand(CLI::App& app, StopOptions& options) {
    CLI::App* stop =
        app.add_subcommand("stop", "Stop the logger's recording. Its archives stay on it.");
    AddPortOption(*stop, options.port);
    AddYesOption(*stop, options.yes);
    return stop;
}

ExitStatus RunStop(const StopOptions& options) {
    ResolvedPort port;
    if (!ReadPortOption(options.port, port))
        return kExitUsage;
    const Confirmation answer = Confirm(
        "Stop the recording of the logger on " + PrintableText(port.device) + "?", options.yes);
    if (answer != Confirmation::kConfirmed)
        return static_cast<ExitStatus>(NotConfirmed(answer, "stop"));

    ArchiveSession session(port.ports);
    session.SetPort(port.number);
    ResultCode rc = session.Connect();
    if (rc == rc::kOk)
        rc = session.Stop();
    if (rc != rc::kOk) {
        std::fprintf(stderr, "vaultscan: the logger was not stopped: %s\n",
                     ExplainRunResult(rc, session.Link().LastOpenError()).c_str());
        return kExitNoLogger;
    }
    std::fprintf(stderr, "vaultscan: the logger has stopped recording; its archives stay on it\n");
    return kExitOk;
}

}  // namespace vs::cli
