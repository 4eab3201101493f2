/*
 * Stops a logger's recording once the user has agreed. AddStopCommand ties the options to a
 * StopOptions object that the returned callback keeps alive, and RunStop resolves the port, asks,
 * and then sends the stop. Each step returns its own exit status on failure, so the logger is not
 * told to stop unless the earlier steps succeeded.
 */
#include "cli/stop_command.h"

#include <cstdio>
#include <memory>

#include <CLI/CLI.hpp>

#include "cli/confirmation.h"
#include "cli/logger_contact.h"
#include "cli/terminal_text.h"
#include "workflow/run_explanation.h"
#include "workflow/stop_recording.h"

namespace vs::cli {

Command AddStopCommand(CLI::App& app) {
    auto options = std::make_shared<StopOptions>();
    CLI::App* stop =
        app.add_subcommand("stop", "Stop the logger's recording. Its archives stay on it.");
    AddPortOption(*stop, options->port);
    AddYesOption(*stop, options->yes);
    return {stop, [options] { return RunStop(*options); }};
}

ExitStatus RunStop(const StopOptions& options) {
    ResolvedPort port;
    if (!ReadPortOption(options.port, port))
        return kExitUsage;
    // The port is resolved before the question, so that the question can name the device and a bad
    // --port is refused without asking.
    const Confirmation answer = Confirm(
        "Stop the recording of the logger on " + PrintableText(port.device) + "?", options.yes);
    if (answer != Confirmation::kConfirmed)
        return static_cast<ExitStatus>(NotConfirmed(answer, "stop"));

    const StopResult stopped = StopRecording(port.ports, port.number);
    if (stopped.result != rc::kOk) {
        std::fprintf(stderr, "vaultscan: the logger was not stopped: %s\n",
                     ExplainRunResult(stopped.result, stopped.openError).c_str());
        return kExitNoLogger;
    }
    std::fprintf(stderr, "vaultscan: the logger has stopped recording; its archives stay on it\n");
    return kExitOk;
}

}  // namespace vs::cli
