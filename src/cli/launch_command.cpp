/*
 * Runs a launch as a chain of stages, each entered only if the one before succeeded: check the
 * options, check the folder, ask the user, download the archives, then hand over to
 * LaunchAfterDownload for the stop and the new deployment. Early stages return with their own
 * message and status. From the hand-over on, the LaunchReport says how far things came, and the
 * Explain functions turn that into words and an exit status. Messages pass through LaunchTerminal
 * because of the progress bar, and stop signals are held back while the launch parameters are
 * sent.
 */
#include "cli/launch_command.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include <CLI/CLI.hpp>

#include "archive/time_argument.h"
#include "cli/clock_text.h"
#include "cli/confirmation.h"
#include "cli/launch_values.h"
#include "cli/logger_contact.h"
#include "cli/stop_signals.h"
#include "cli/terminal_download.h"
#include "cli/terminal_progress.h"
#include "cli/terminal_text.h"
#include "image/header_layout.h"
#include "workflow/relaunch.h"
#include "workflow/run_explanation.h"
#include "workflow/safe_launch.h"

namespace vs::cli {

namespace {

// A duration option from `shortest` to `longest` half-seconds; nothing when not given.
bool DurationOption(const char* option, const std::string& text, std::uint64_t shortest,
                    std::uint64_t longest, std::optional<std::uint32_t>& halfSeconds,
                    std::string& problem) {
    // The output stays unset when the option was not given, which later means that no change was
    // asked for.
    if (text.empty())
        return true;
    const std::optional<std::uint64_t> value = ParseDuration(text);
    if (!value) {
        problem = std::string(option) + ": " + text +
                  " is not a duration such as 30s, 1.5s, 10m or 1h30m";
        return false;
    }
    // The range is tested on the 64-bit value, before the cast below, so a huge duration cannot
    // wrap round into a valid one. The unit is half a second: "1.5s" is 3, and a shortest value of
    // 1 refuses "0s" while 0 accepts it. The cast relies on `longest` fitting in 32 bits.
    if (*value < shortest || *value > longest) {
        problem = std::string(option) + ": the logger takes " + FormatDuration(shortest) + " to " +
                  FormatDuration(longest);
        return false;
    }
    halfSeconds = static_cast<std::uint32_t>(*value);
    return true;
}

// The options as launch changes, or a message for the first one that the header cannot hold.
bool ReadChanges(const LaunchOptions& options, std::time_t now, LaunchChanges& changes,
                 std::string& problem) {
    // The limit counts bytes, not characters: a letter that takes two bytes in UTF-8 uses up two
    // of them.
    if (options.description) {
        if (options.description->size() > kLongestDescription) {
            problem = "--description: " + std::to_string(options.description->size()) +
                      " bytes; the logger keeps at most " + std::to_string(kLongestDescription);
            return false;
        }
        changes.description = options.description;
    }
    if (!DurationOption("--interval", options.interval, 1, kLongestInterval,
                        changes.intervalHalfSeconds, problem))
        return false;
    if (!options.start.empty()) {
        const TimeArgument given = ReadTimeArgument(options.start);
        if (!given.seconds) {
            problem = "--start: " + given.problem;
            return false;
        }
        // The header keeps whole seconds.
        const std::optional<std::time_t> start =
            static_cast<std::time_t>(std::ceil(*given.seconds));
        // Rounding up has turned 08:00:00.5 into 08:00:01, so the logger never starts before the
        // time asked for. The start must lie strictly beyond now plus the lead; one exactly at
        // that limit is refused.
        if (*start <= now + kLaunchLeadSeconds) {
            problem = "--start: " + options.start + " is in the past";
            return false;
        }
        // Only whether a delay exists matters here, and its value is dropped. The changes carry
        // the absolute time instead, because the question and the download still to come take time
        // and would make a delay computed now too long.
        if (!DelayToStart(*start, now)) {
            problem = "--start: the logger can wait at most " + FormatDuration(kLongestStartDelay) +
                      " for its start";
            return false;
        }
        changes.start = start;
    }
    if (!DurationOption("--delay", options.delay, 0, kLongestStartDelay, changes.delayHalfSeconds,
                        problem))
        return false;
    // Without the option the channels stay unset, which differs from a list that cannot be parsed:
    // that one ends the command.
    if (!options.channels.empty()) {
        changes.channels = ParseChannelList(options.channels);
        if (!changes.channels) {
            problem = "--channels: " + options.channels +
                      " is not a list of the channels 0 to 3 such as 0,1 or 0-3";
            return false;
        }
    }
    // With neither flag, wrap stays unset. With --no-wrap it becomes false, because the parser
    // does not let both flags through and options.wrap is then still false.
    if (options.wrap || options.noWrap)
        changes.wrap = options.wrap;
    return true;
}

// The values come from the image read back after the launch, not from the options, so the user
// sees what the logger really took.
void PrintDeployment(const LoggerImage& image, std::uint16_t archive) {
    const std::string start = ClockText(image.StartTime());
    std::printf("New deployment, as the logger reports it:\n");
    std::printf("  Archive      %u\n", archive);
    std::printf("  Deployment   %u\n", image.DeploymentNumber());
    std::printf("  Description  %s\n", PrintableText(image.Description()).c_str());
    std::printf("  Start        %s\n", start.c_str());
    std::printf("  Start delay  %s\n", FormatDuration(image.StartDelay()).c_str());
    std::printf("  Interval     %s\n", FormatDuration(image.Interval()).c_str());
    // The mask drops the flag bits that do not stand for channels before the list is formatted.
    std::printf("  Channels     %s\n",
                FormatChannelList(image.ChannelFlags() & header::kChannelBits).c_str());
    std::printf("  Wrap mode    %s\n", image.WrapMode() ? "on" : "off");
}

// Two endings for messages about a launch that stopped early: the first for failures before the
// download, the second for those after it but before the logger is told to stop.
const char* const kNothingSent = "nothing was sent to the logger";
const char* const kStillRecording = "nothing was sent to the logger, which is still recording";

// Messages on stderr, above the progress bar while there is one.
class LaunchTerminal {
public:
    // The bar is borrowed and may be null; when there is one, it must outlive this object.
    explicit LaunchTerminal(TerminalProgress* bar) : bar_(bar) {}
    void Say(const std::string& text) {
        const std::string line = "vaultscan: " + PrintableText(text);
        if (bar_ != nullptr)
            bar_->Message(line);
        else
            std::fprintf(stderr, "%s\n", line.c_str());
    }

private:
    TerminalProgress* bar_;
};

// What the logger is left with when the launch stops after it was stopped.
std::string StoppedLoggerText(const LaunchReport& report, const std::string& folder) {
    // Meant for failures after the stop was tried and before any launch parameter was sent; only
    // then does the promise that nothing was erased hold.
    return std::string(report.loggerStopped
                           ? "the logger is stopped"
                           : "the logger is still recording (it did not take the stop)") +
           " and nothing was erased: every archive is in " + PrintableText(folder) +
           ". To go on, run `vaultscan launch` again";
}

// Follows the shell's convention for a process ended by a signal: SIGINT, number 2, gives 130, and
// SIGTERM, number 15, gives 143.
ExitStatus SignalStatus(const StopSignals& signals) {
    return static_cast<ExitStatus>(128 + signals.Signal());
}

// The words and exit status of a launch that did not reach the new deployment's read-back.
ExitStatus ExplainRelaunch(const LaunchReport& report, const StopSignals& signals,
                           const std::string& folder, LaunchTerminal& terminal) {
    // The cases up to kStoppedBefore end with the text that nothing was erased. From kUpload on,
    // parameter bytes may have reached the logger, so that text must not be used; those messages
    // tell what was sent or point to `vaultscan get`.
    const RelaunchResult& result = report.relaunch;
    const std::string left = StoppedLoggerText(report, folder);
    switch (result.step) {
        case RelaunchResult::Step::kContact:
            terminal.Say("the logger could not be reached for the launch: " +
                         ExplainRunResult(result.result, result.openError) +
                         "; the launch was not sent; " + left);
            return kExitNoLogger;
        case RelaunchResult::Step::kCheck:
            terminal.Say(result.refusal + "; the launch was not sent; " + left);
            return kExitNoLogger;
        case RelaunchResult::Step::kChanges:
            terminal.Say(result.refusal + "; the launch was not sent; " + left);
            return kExitUsage;
        case RelaunchResult::Step::kStoppedBefore:
            terminal.Say(std::string("stopped by ") + SignalName(signals.Signal()) +
                         " before the launch was sent; " + left);
            return SignalStatus(signals);
        // A broken upload leaves it open what the logger now holds, so the message gives the
        // number of bytes sent and claims nothing about the archives.
        case RelaunchResult::Step::kUpload:
            terminal.Say(
                "the launch failed after " + std::to_string(result.bytesSent) +
                " of 58 parameter bytes: " + ExplainRunResult(result.result, result.openError) +
                "; run `vaultscan get` to see what the logger holds now");
            return kExitNoLogger;
        // The signal was held during the upload and takes effect only after it, which is why the
        // parameters are complete but the read-back is missing.
        case RelaunchResult::Step::kStoppedAfter:
            terminal.Say(std::string(SignalName(signals.Signal())) +
                         " came while the launch parameters were sent; they were sent in full, "
                         "and the launch stops here: the new deployment was not read back "
                         "(`vaultscan get` shows it)");
            return SignalStatus(signals);
        case RelaunchResult::Step::kReport:
            terminal.Say("the launch was sent, but the logger could not be read afterwards: " +
                         ExplainRunResult(result.result, result.openError));
            return kExitNoLogger;
        case RelaunchResult::Step::kDone:
            break;
    }
    return kExitOk;
}

// The words and exit status of a launch that ended before the new deployment was read back.
ExitStatus ExplainUnfinishedLaunch(const LaunchReport& report, const StopSignals& signals,
                                   const std::string& folder, LaunchTerminal& terminal) {
    // The relaunch has finer steps of its own, and some of them come after data was sent, so it
    // cannot share the endings below.
    if (report.step == LaunchStep::kRelaunch)
        return ExplainRelaunch(report, signals, folder, terminal);
    // Before the current archive is read again the logger has not been stopped.
    const std::string left = report.step == LaunchStep::kCurrentRead
                                 ? StoppedLoggerText(report, folder)
                                 : std::string(kStillRecording);
    // A stop by signal is tested first: it was the user's wish, and gets the signal's status
    // rather than that of a failure.
    if (report.stopped) {
        terminal.Say(std::string("stopped by ") + SignalName(signals.Signal()) + "; " + left);
        return SignalStatus(signals);
    }
    terminal.Say(report.problem + "; " + left);
    // A folder failure decides the status whatever the step was. After it, only a failed stop
    // counts as no logger; the remaining steps count as a failed archive.
    if (report.folderFailed)
        return kExitFile;
    return report.step == LaunchStep::kStopLogger ? kExitNoLogger : kExitArchiveFailed;
}

}  // namespace

Command AddLaunchCommand(CLI::App& app) {
    // Shared with the callback, because the parser writes into the options after this function has
    // returned; the zone pointer returned below points into the same object.
    auto options = std::make_shared<LaunchOptions>();
    CLI::App* launch = app.add_subcommand(
        "launch",
        "Save every archive into DIR, stop the logger and save its current archive in full, "
        "then start its next deployment (which overwrites its oldest archive).");
    AddPortOption(*launch, options->port);
    launch->add_option("-o,--out", options->folder, "Existing folder to save every archive into")
        ->required()
        ->type_name("DIR");
    launch
        ->add_option("--description", options->description,
                     "Description of the new deployment, at most 40 bytes")
        ->type_name("TEXT");
    launch
        ->add_option("--interval", options->interval,
                     "Time between samples: 8s, 1.5s, 10m, 1h30m (0.5s to 9h 6m 7.5s)")
        ->type_name("DURATION");
    CLI::Option* start = launch->add_option(
        "--start", options->start,
        "Time of the first sample: 2027-01-05 08:00[:SS], local time unless it ends in Z or "
        "+HH:MM");
    start->type_name("TIME");
    CLI::Option* delay = launch->add_option("--delay", options->delay,
                                            "Start this long after the launch: 0s, 10m, 2h");
    delay->type_name("DURATION");
    // Both options set the time of the first sample, so the parser refuses them together and
    // ReadChanges never has to choose.
    start->excludes(delay);
    launch->add_option("--channels", options->channels, "Channels that record: 0,1 or 0-3")
        ->type_name("LIST");
    CLI::Option* wrap = launch->add_flag(
        "--wrap", options->wrap, "Use the memory as a ring, overwriting the oldest samples");
    CLI::Option* noWrap =
        launch->add_flag("--no-wrap", options->noWrap, "Stop recording when the memory is full");
    wrap->excludes(noWrap);
    AddYesOption(*launch, options->yes);
    AddLibraryOption(*launch, options->library);
    AddZoneOption(*launch, options->zone);
    return {launch, [options] { return RunLaunch(*options); }, &options->zone};
}

ExitStatus RunLaunch(const LaunchOptions& options) {
    ResolvedPort port;
    // The port and the options are checked first, so a typing mistake costs neither a question nor
    // a download.
    if (!ReadPortOption(options.port, port))
        return kExitUsage;
    std::string message;
    LaunchChanges changes;
    if (!ReadChanges(options, std::time(nullptr), changes, message)) {
        std::fprintf(stderr, "vaultscan: %s\n", PrintableText(message).c_str());
        return kExitUsage;
    }
    DownloadRequest request;
    request.folder = options.folder;
    // Tested before the question, so that the user is not asked to agree to a launch whose folder
    // cannot be used.
    if (CheckDownload(request, message) != DownloadEnd::kComplete) {
        std::fprintf(stderr, "vaultscan: %s; %s\n", PrintableText(message).c_str(), kNothingSent);
        return kExitFile;
    }
    const Confirmation answer =
        Confirm("Save every archive of the logger on " + PrintableText(port.device) + " into " +
                    PrintableText(options.folder) +
                    ", stop its recording, then start its next deployment, which overwrites "
                    "its oldest archive?",
                options.yes);
    if (answer != Confirmation::kConfirmed)
        return static_cast<ExitStatus>(NotConfirmed(answer, "launch"));

    DownloadReport saved;
    request.library = options.library;
    const ExitStatus got = DownloadOnTerminal(port, request, {}, saved);
    // This is the gate that protects the data: the new deployment overwrites the oldest archive,
    // so anything short of a complete download ends here, before the logger is told to stop.
    if (got != kExitOk) {
        std::fprintf(stderr, "vaultscan: not every archive is saved in %s; %s\n",
                     PrintableText(options.folder).c_str(), kStillRecording);
        return got;
    }

    // Declared ahead of the callbacks that refer to it, so it is destroyed after them.
    StopSignals signals;
    std::unique_ptr<TerminalProgress> bar;
    // The bar is drawn only if stderr is a terminal; in a log file or pipe, messages come out as
    // plain lines.
    if (::isatty(STDERR_FILENO))
        bar = std::make_unique<TerminalProgress>(stderr);
    NoProgress silent;
    // The cast gives both sides of the conditional the same base type, so that a reference can
    // bind to either object.
    RetrievalProgress& progress = bar ? static_cast<RetrievalProgress&>(*bar) : silent;
    LaunchTerminal terminal(bar.get());

    LaunchRequest launch;
    launch.port = port.number;
    launch.folder = options.folder;
    launch.library = options.library;
    launch.changes = changes;
    // Lets the launch notice a stop signal between its steps and end in order, instead of being
    // killed in the middle of one.
    launch.stop = signals.Flag();
    launch.note = [&terminal](const std::string& text) { terminal.Say(text); };
    // A launch cut off half way would leave the logger's next deployment in doubt.
    launch.uploadBegins = [&] {
        // The hold comes before the message, so the message is already true when the user reads
        // it.
        signals.Hold(true);
        terminal.Say(
            "sending the launch parameters; Ctrl-C and other stop signals wait until "
            "they are sent");
    };
    launch.uploadEnded = [&] { signals.Hold(false); };
    // The callbacks capture local variables by reference and run inside this call, so those
    // variables have to stay alive until it returns. The report of the download just made goes in
    // as well.
    const LaunchReport report = LaunchAfterDownload(port.ports, launch, saved, progress);
    // The messages that follow still go through the bar object, which therefore has to stay
    // allocated after it is finished.
    if (bar)
        bar->Finish();
    // Only a warning: the archives themselves are in the folder, so the exit status does not
    // change.
    if (!report.libraryProblem.empty())
        terminal.Say("the archive library was not updated (" + report.libraryProblem +
                     "); the archives are saved all the same");

    if (report.step != LaunchStep::kDone)
        return ExplainUnfinishedLaunch(report, signals, options.folder, terminal);
    // Any status but kSaved is worded as "in", for a file that was not written anew this time.
    const RowOutcome& current = report.currentStored;
    terminal.Say("the current archive, read in full after the stop, is " +
                 std::string(current.status == RowStatus::kSaved ? "saved as " : "in ") +
                 current.path + (current.outgrewCopy ? ", in place of its shorter copy" : ""));
    // This extra read is mentioned only when a file holds its result; otherwise it is passed over
    // without a word and does not affect the exit status.
    if (report.lastRead.status == RowStatus::kSaved ||
        report.lastRead.status == RowStatus::kUnchanged)
        terminal.Say("the previous deployment, read once more after the launch, is in " +
                     report.lastRead.path);
    // Dereferencing the read-back image relies on kDone being reported only when there is one.
    PrintDeployment(*report.relaunch.after, report.relaunch.archiveAfter);
    // Reaching kDone means the logger was read after the launch, not that it took the parameters.
    // Only this flag tells the two apart, so the command must not return success without testing
    // it.
    if (!report.relaunch.reportsLaunch) {
        std::printf(
            "The logger did not start the new deployment: its current archive does not "
            "show the launch parameters that were sent.\n");
        std::fflush(stdout);
        return kExitNoLogger;
    }
    std::fflush(stdout);
    return kExitOk;
}

}  // namespace vs::cli
