// vaultscan-emulator: a TOVIK R41 logger on a pseudo-terminal. Prints the terminal's device
// path as the first line on stdout, then answers whatever talks to that device until SIGINT
// or SIGTERM.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "core/time_zone.h"
#include "core/version.h"
#include "emulator/emulator_counters.h"
#include "emulator/emulator_options.h"
#include "emulator/logger_model.h"
#include "emulator/pseudo_terminal.h"
#include "emulator/pty_server.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitUsage = 1;
constexpr int kExitTerminal = 2;
constexpr int kExitOutput = 3;

// What a signal asks of the serving loop, through the control pipe.
constexpr char kStop = 's';
constexpr char kRelaunch = 'r';

// Global because a signal handler is passed no context of its own. It stays -1 until
// InstallSignals has made the pipe.
int gControlWrite = -1;

// Does no more than put one byte in the pipe, since little else is allowed in signal context.
// ServeLine reads the byte later and hands it to the control callback, where the real work is
// done.
void OnSignal(int sig) {
    const char b = sig == SIGUSR1 ? kRelaunch : kStop;
    // Nothing to do if the pipe is full: plenty is pending already.
    [[maybe_unused]] ssize_t n = ::write(gControlWrite, &b, 1);
}

// SIGINT and SIGTERM stop; SIGUSR1, with `relaunch`, relaunches the logger.
bool InstallSignals(bool relaunch, int& controlRead, std::string& error) {
    int fds[2];
    // Neither end may block: the handler must not stall the process on a full pipe, and the
    // serving loop's read must return at once if nothing is there.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    controlRead = fds[0];
    // Has to be stored before the first sigaction below; a signal arriving in between would
    // otherwise write to descriptor -1 and its request would be lost.
    gControlWrite = fds[1];
    // The braces zero sa_flags, so SA_RESTART is off and an interrupted call may fail with EINTR.
    // ServeLine's loop allows for that.
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    std::vector<int> signals = {SIGINT, SIGTERM};
    // Without the option SIGUSR1 keeps its existing disposition, which by default ends the
    // process.
    if (relaunch)
        signals.push_back(SIGUSR1);
    for (int sig : signals) {
        if (::sigaction(sig, &action, nullptr) != 0) {
            error = std::string("sigaction: ") + std::strerror(errno);
            return false;
        }
    }
    return true;
}

// A failed open needs no test of its own: it puts the stream in a failed state that the write and
// the flush keep. The flush comes before the verdict because buffered bytes may only fail on their
// way to the disk.
bool WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

bool DumpArchives(const vs::LoggerModel& model, const std::string& dir) {
    std::error_code ec;
    // The error code is not examined. If the directory could not be made, the first WriteFile
    // fails and names the path. An existing directory is no error.
    std::filesystem::create_directories(dir, ec);
    for (int n = 0; n < vs::kArchiveCount; ++n) {
        if (model.EmptySlot(n))
            continue;  // nothing recorded, nothing a download saves
        const auto path = std::filesystem::path(dir) / ("archive-" + std::to_string(n) + ".dtf");
        if (!WriteFile(path, model.Archive(n).File())) {
            std::cerr << "vaultscan-emulator: cannot write " << path.string() << "\n";
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    vs::EmulatorConfig config;
    std::string statsPath;
    std::string dumpDir;
    bool verbose = false;
    bool announceBlocks = false;
    bool relaunchSignal = false;

    CLI::App app{
        "A TOVIK R41 data logger on a pseudo-terminal.\n"
        "Prints the terminal's device path as the first line on stdout, then serves the\n"
        "logger protocol on it until SIGINT or SIGTERM. The logger is one across every\n"
        "session on the terminal: what a launch, a stop or its recording changes stays for the\n"
        "next download.",
        "vaultscan-emulator"};
    app.footer(
        "Exit status:\n"
        "  0  stopped by a signal\n"
        "  1  bad options\n"
        "  2  the pseudo-terminal failed\n"
        "  3  --stats or --dump could not be written");
    app.set_version_flag("-V,--version", vs::VersionLine("vaultscan-emulator"));

    vs::AddEmulatorOptions(app, config);
    app.add_option("--stats", statsPath, "Write the line counters as JSON to FILE on exit")
        ->type_name("FILE")
        ->group("Output");
    app.add_option("--dump", dumpDir,
                   "Write each archive's .dtf bytes to DIR/archive-<n>.dtf before serving "
                   "(none for an empty slot)")
        ->type_name("DIR")
        ->group("Output");
    app.add_flag("-v,--verbose", verbose, "Trace the exchange on stderr")->group("Output");
    app.add_flag("--announce-blocks", announceBlocks,
                 "After the device path, print \"archive N block B\" on stdout for every block "
                 "sent, for a test that acts at a known point of a download")
        ->group("Output");
    app.add_flag("--relaunch-signal", relaunchSignal,
                 "SIGUSR1 relaunches the logger as another PC would: the current deployment "
                 "ends, the next archive slot starts the next deployment with the same launch "
                 "parameters, and stdout says \"relaunched deployment N in archive A\"")
        ->group("Logger");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 throws for --help and --version as well. Its exit() prints the text or the error
        // and returns 0 for those two; its various other codes are all folded into 1.
        const int code = app.exit(e);
        return code == 0 ? kExitOk : kExitUsage;
    }

    // A problem with the time zone variable is only a warning; the run goes on.
    if (const std::string problem = vs::TimeZoneVariableProblem(); !problem.empty())
        std::cerr << "vaultscan-emulator: " << problem << "\n";

    vs::LoggerModel model(config);
    if (verbose) {
        model.SetTrace([](std::string_view line) {
            // A string_view need not end in a null, hence the explicit length. The leading blanks
            // match the width of the time column in ServeLine's trace, so both kinds of line
            // align.
            std::fprintf(stderr, "           logger: %.*s\n", static_cast<int>(line.size()),
                         line.data());
        });
    }
    if (announceBlocks) {
        model.SetBlockSent([](int archive, std::uint32_t block) {
            std::printf("archive %d block %u\n", archive, block);
            // Stdout is fully buffered when it is a pipe, so without the flush a waiting test
            // would see the line too late.
            std::fflush(stdout);
        });
    }
    // Done before the terminal exists, so the files are complete by the time the device path
    // appears and show the archives before any session has changed them.
    if (!dumpDir.empty() && !DumpArchives(model, dumpDir)) {
        return kExitOutput;
    }

    std::string error;
    int controlRead = -1;
    // Comes before the path is printed, because a caller may signal as soon as it has read that
    // line. An early SIGTERM then waits in the pipe and still leads to an orderly exit with
    // --stats written.
    if (!InstallSignals(relaunchSignal, controlRead, error)) {
        std::cerr << "vaultscan-emulator: " << error << "\n";
        return kExitTerminal;
    }
    vs::PseudoTerminal pty;
    if (!pty.Open(error)) {
        std::cerr << "vaultscan-emulator: " << error << "\n";
        return kExitTerminal;
    }
    // The flush in std::endl matters: whoever started the emulator may be blocked reading this
    // line.
    std::cout << pty.SlavePath() << std::endl;

    vs::ServeStats stats;
    // Called from ServeLine's loop, not from the handler, so it may change the model and print.
    // True ends the serving; any byte other than kRelaunch counts as a stop.
    const auto onControl = [&model](char control) {
        if (control != kRelaunch)
            return true;
        model.RelaunchElsewhere();
        std::printf("relaunched deployment %u in archive %u\n",
                    model.Config().archives[model.CurrentArchive()].deployment,
                    model.CurrentArchive());
        std::fflush(stdout);
        return false;
    };
    const int failure =
        vs::ServeLine(pty, model, controlRead, onControl, verbose ? stderr : nullptr, stats);
    // Does not return yet: the counters are still written after a terminal failure. If that write
    // fails too, the exit status is 3 rather than 2.
    if (failure != 0) {
        std::cerr << "vaultscan-emulator: pseudo-terminal: " << std::strerror(failure) << "\n";
    }
    if (!statsPath.empty()) {
        nlohmann::json json = vs::CountersJson(model.Counters());
        // Kept by ServeLine, because whether a byte is lost is decided only after the model has
        // handed it over.
        json["droppedOnLine"] = stats.dropped;
        std::ofstream out(statsPath, std::ios::trunc);
        out << json.dump(2) << "\n";
        if (!out.flush()) {
            std::cerr << "vaultscan-emulator: cannot write " << statsPath << "\n";
            return kExitOutput;
        }
    }
    return failure != 0 ? kExitTerminal : kExitOk;
}
