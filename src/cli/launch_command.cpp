#include "cli/launch_command.h"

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
#include "cli/terminal_text.h"
#include "image/header_layout.h"
#include "workflow/relaunch.h"
#include "workflow/run_explanation.h"

namespace vs::cli {

namespace {

// A duration option from `shortest` to `longest` half-seconds; nothing when not given.
bool DurationOption(const char* option, const std::string& text, std::uint64_t shortest,
                    std::uint64_t longest, std::optional<std::uint32_t>& halfSeconds,
                    std::string& problem) {
    if (text.empty())
        return true;
    const std::optional<std::uint64_t> value = ParseDuration(text);
    if (!value) {
        problem = std::string(option) + ": " + text +
                  " is not a duration such as 30s, 1.5s, 10m or 1h30m";
        return false;
    }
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
        if (*start <= now + kLaunchLeadSeconds) {
            problem = "--start: " + options.start + " is in the past";
            return false;
        }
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
    if (!options.channels.empty()) {
        changes.channels = ParseChannelList(options.channels);
        if (!changes.channels) {
            problem = "--channels: " + options.channels +
                      " is not a list of the channels 0 to 3 such as 0,1 or 0-3";
            return false;
        }
    }
    if (options.wrap || options.noWrap)
        changes.wrap = options.wrap;
    return true;
}

void PrintDeployment(const LoggerImage& image, std::uint16_t archive) {
    const std::string start = ClockText(image.StartTime());
    std::printf("New deployment, as the logger reports it:\n");
    std::printf("  Archive      %u\n", archive);
    std::printf("  Deployment   %u\n", image.DeploymentNumber());
    std::printf("  Description  %s\n", PrintableText(image.Description()).c_str());
    std::printf("  Start        %s\n", start.c_str());
    std::printf("  Start delay  %s\n", FormatDuration(image.StartDelay()).c_str());
    std::printf("  Interval     %s\n", FormatDuration(image.Interval()).c_str());
    std::printf("  Channels     %s\n",
                FormatChannelList(image.ChannelFlags() & header::kChannelBits).c_str());
    std::printf("  Wrap mode    %s\n", image.WrapMode() ? "on" : "off");
}

const char* const kNothingSent = "nothing was sent to the logger";

}  // namespace

Command AddLaunchCommand(CLI::App& app) {
    auto options = std::make_shared<LaunchOptions>();
    CLI::App* launch = app.add_subcommand(
        "launch",
        "Save every archive into DIR, then start the logger's next deployment (which "
        "overwrites its oldest archive).");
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
    start->excludes(delay);
    launch->add_option("--channels", options->channels, "Channels that record: 0,1 or 0-3")
        ->type_name("LIST");
    CLI::Option* wrap = launch->add_flag(
        "--wrap", options->wrap, "Use the memory as a ring, overwriting the oldest samples");
    CLI::Option* noWrap =
        launch->add_flag("--no-wrap", options->noWrap, "Stop recording when the memory is full");
    wrap->excludes(noWrap);
    AddYesOption(*launch, options->yes);
    AddZoneOption(*launch, options->zone);
    return {launch, [options] { return RunLaunch(*options); }, &options->zone};
}

ExitStatus RunLaunch(const LaunchOptions& options) {
    ResolvedPort port;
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
    if (CheckDownload(request, message) != DownloadEnd::kComplete) {
        std::fprintf(stderr, "vaultscan: %s; %s\n", PrintableText(message).c_str(), kNothingSent);
        return kExitFile;
    }
    const Confirmation answer =
        Confirm("Save every archive of the logger on " + PrintableText(port.device) + " into " +
                    PrintableText(options.folder) +
                    ", then start its next deployment, which overwrites its oldest archive?",
                options.yes);
    if (answer != Confirmation::kConfirmed)
        return static_cast<ExitStatus>(NotConfirmed(answer, "launch"));

    DownloadReport saved;
    const ExitStatus got = DownloadOnTerminal(port, request, {}, saved);
    if (got != kExitOk || !saved.EveryArchiveInFolder()) {
        std::fprintf(stderr, "vaultscan: not every archive is saved in %s; %s\n",
                     PrintableText(options.folder).c_str(), kNothingSent);
        return got != kExitOk ? got : kExitArchiveFailed;
    }
    std::fprintf(stderr, "vaultscan: every archive is saved; starting the next deployment\n");

    RelaunchResult result;
    {
        // A launch cut off half way would leave the logger's next deployment in doubt: a
        // first signal waits for the few seconds the conversation takes.
        const StopSignals signals;
        result = Relaunch(port.ports, port.number, changes, *saved.slots[0].image,
                          *saved.slots.currentArchive);
        if (signals.Signal() != 0)
            std::fprintf(stderr, "vaultscan: %s came during the launch, which was finished first\n",
                         SignalName(signals.Signal()));
    }
    switch (result.step) {
        case RelaunchResult::Step::kContact:
            std::fprintf(stderr, "vaultscan: the logger could not be reached: %s; %s\n",
                         ExplainRunResult(result.result, result.openError).c_str(), kNothingSent);
            return kExitNoLogger;
        case RelaunchResult::Step::kCheck:
            std::fprintf(stderr, "vaultscan: %s; %s\n", PrintableText(result.refusal).c_str(),
                         kNothingSent);
            return kExitNoLogger;
        case RelaunchResult::Step::kChanges:
            std::fprintf(stderr, "vaultscan: %s; %s\n", PrintableText(result.refusal).c_str(),
                         kNothingSent);
            return kExitUsage;
        case RelaunchResult::Step::kUpload:
            std::fprintf(stderr,
                         "vaultscan: the launch failed after %u of 58 parameter bytes: %s; run "
                         "`vaultscan get` to see what the logger holds now\n",
                         result.bytesSent,
                         ExplainRunResult(result.result, result.openError).c_str());
            return kExitNoLogger;
        case RelaunchResult::Step::kReport:
            std::fprintf(stderr,
                         "vaultscan: the launch was sent, but the logger could not be read "
                         "afterwards: %s\n",
                         ExplainRunResult(result.result, result.openError).c_str());
            return kExitNoLogger;
        case RelaunchResult::Step::kDone:
            break;
    }
    PrintDeployment(*result.after, result.archiveAfter);
    std::fflush(stdout);
    if (!result.reportsLaunch) {
        std::fprintf(stderr,
                     "vaultscan: the logger's current archive does not show the launch "
                     "parameters that were sent\n");
        return kExitNoLogger;
    }
    return kExitOk;
}

}  // namespace vs::cli
