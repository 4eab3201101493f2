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
#include <set>
#include <string>
#include <vector>

#include "core/version.h"
#include "emulator/emulator_counters.h"
#include "emulator/logger_model.h"
#include "emulator/pseudo_terminal.h"
#include "emulator/pty_server.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitUsage = 1;
constexpr int kExitTerminal = 2;
constexpr int kExitOutput = 3;

int gStopWrite = -1;

void OnStopSignal(int) {
    const char b = 1;
    // Nothing to do if the pipe is full: a stop is already pending.
    [[maybe_unused]] ssize_t n = ::write(gStopWrite, &b, 1);
}

bool InstallStopSignals(int& stopRead, std::string& error) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    stopRead = fds[0];
    gStopWrite = fds[1];
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGINT, SIGTERM}) {
        if (::sigaction(sig, &action, nullptr) != 0) {
            error = std::string("sigaction: ") + std::strerror(errno);
            return false;
        }
    }
    return true;
}

bool WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

bool DumpArchives(const vs::LoggerModel& model, const std::string& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    for (int n = 0; n < vs::kArchiveCount; ++n) {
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
    int memoryKb = 16;
    int current = config.currentArchive;
    std::vector<int> wrapped;
    int wrapCount = 2;
    std::uint32_t wrapMarkerSlot = 1200;
    int speedMask = config.speedMask;
    double latencyMs = 0;
    std::uint32_t corruptBlock = 0;
    int corruptArchive = -1;
    int wrongEchoValue = config.faults.wrongEchoValue;
    std::string maskAck = "normal";
    std::vector<int> wrongHeaderChecksum;
    int identDeviceType = 0;
    int headerDeviceType = 0;
    std::string statsPath;
    std::string dumpDir;
    bool verbose = false;

    CLI::App app{
        "A TOVIK R41 data logger on a pseudo-terminal.\n"
        "Prints the terminal's device path as the first line on stdout, then serves the\n"
        "logger protocol on it until SIGINT or SIGTERM. Exit codes: 0 stopped by a signal,\n"
        "1 bad options, 2 the pseudo-terminal failed, 3 --stats or --dump could not be written.",
        "vaultscan-emulator"};
    app.set_version_flag("--version", vs::VersionLine("vaultscan-emulator"));

    app.add_option("--memory", memoryKb, "Logger memory in KB")
        ->check(CLI::IsMember({8, 16, 32, 64}))
        ->capture_default_str()
        ->group("Logger");
    app.add_option("--current", current, "Current archive; the newest deployment is in it")
        ->check(CLI::Range(0, 7))
        ->capture_default_str()
        ->group("Logger");
    app.add_option("--serial", config.serialNumber, "Serial number")
        ->capture_default_str()
        ->group("Logger");
    app.add_option("--logger-text", config.loggerText, "Logger text (at most 40 characters)")
        ->capture_default_str()
        ->group("Logger");
    app.add_option("--archives-wrapped", wrapped,
                   "Archives whose memory has wrapped (default: the one before the current)")
        ->check(CLI::Range(0, 7))
        ->delimiter(',')
        ->group("Logger");
    app.add_option("--wrap-count", wrapCount, "Times a wrapped archive's ring has filled")
        ->check(CLI::Range(1, 65535))
        ->capture_default_str()
        ->group("Logger");
    app.add_option("--wrap-marker", wrapMarkerSlot,
                   "Sample slot of a wrapped ring that holds the end marker")
        ->capture_default_str()
        ->group("Logger");
    app.add_option("--speed-mask", speedMask,
                   "Speed codes offered, bit n for code n (0x1F: to 57600)")
        ->check(CLI::Range(0, 255))
        ->capture_default_str()
        ->group("Logger");

    app.add_flag("--plain", config.plain, "Plain wake-up and identification variant")
        ->group("Line");
    app.add_flag("--plain-echoes", config.plainEchoes,
                 "A plain logger echoes 44 while waking instead of staying silent")
        ->group("Line");
    app.add_option("--asleep", config.asleep, "Attention bytes answered by an echo before waking")
        ->group("Line");
    app.add_flag("--pace", config.pace, "Answer bytes take 10 bit times each at the line speed")
        ->group("Line");
    app.add_option("--latency-ms", latencyMs, "Delay before each answer, in ms")
        ->check(CLI::Range(0.0, 10000.0))
        ->group("Line");
    app.add_option("--idle-reset-ms", config.idleResetMs,
                   "Silence after which a logger at a raised speed is back at 1200 baud (0: never)")
        ->capture_default_str()
        ->group("Line");

    app.add_option("--silent-after-received", config.faults.silentAfterReceived,
                   "Pull the cable once this many bytes have been received")
        ->group("Faults");
    app.add_option("--silent-after-sent", config.faults.silentAfterSent,
                   "Pull the cable once this many bytes have been sent")
        ->group("Faults");
    app.add_option("--corrupt-block", corruptBlock,
                   "Spoil one byte of this block (memory offset / 256, from 1), once")
        ->check(CLI::Range(1, 255))
        ->group("Faults");
    app.add_option("--corrupt-archive", corruptArchive, "Only in this archive (default: any)")
        ->check(CLI::Range(0, 7))
        ->group("Faults");
    app.add_option("--wrong-echo-baud", config.faults.wrongEchoBaud,
                   "Line test at this speed echoes one value wrongly")
        ->check(CLI::IsMember({1200, 9600, 19200, 38400, 57600, 115200, 230400, 460800}))
        ->group("Faults");
    app.add_option("--wrong-echo-value", wrongEchoValue, "The line test value echoed wrongly")
        ->check(CLI::Range(0, 255))
        ->capture_default_str()
        ->group("Faults");
    app.add_option("--mask-ack", maskAck, "Acknowledgement of the speed mask request 4A")
        ->check(CLI::IsMember({"normal", "none", "wrong"}))
        ->capture_default_str()
        ->group("Faults");
    app.add_flag("--ff-after-negotiation", config.faults.ffAfterNegotiation,
                 "Send an extra FF when the speed negotiation is over")
        ->group("Faults");
    app.add_option("--wrong-header-checksum", wrongHeaderChecksum,
                   "Archives whose header goes out with a wrong checksum")
        ->check(CLI::Range(0, 7))
        ->delimiter(',')
        ->group("Faults");
    app.add_option("--ident-device-type", identDeviceType,
                   "Device type in the identification answer (default 8)")
        ->check(CLI::Range(1, 255))
        ->group("Faults");
    app.add_option("--header-device-type", headerDeviceType,
                   "Device type sent in the header block (default 8)")
        ->check(CLI::Range(1, 255))
        ->group("Faults");
    app.add_flag("--never-wake", config.faults.neverWake, "Never wake up")->group("Faults");

    app.add_option("--stats", statsPath, "Write the line counters as JSON to FILE on exit")
        ->type_name("FILE")
        ->group("Output");
    app.add_option("--dump", dumpDir,
                   "Write each archive's .dtf bytes to DIR/archive-<n>.dtf before serving")
        ->type_name("DIR")
        ->group("Output");
    app.add_flag("-v,--verbose", verbose, "Trace the exchange on stderr")->group("Output");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        return code == 0 ? kExitOk : kExitUsage;
    }

    config.memorySize = static_cast<std::uint32_t>(memoryKb) * 1024u;
    vs::SetCurrentArchive(config, static_cast<std::uint8_t>(current));
    if (!wrapped.empty()) {
        const std::set<int> wrap(wrapped.begin(), wrapped.end());
        for (int n = 0; n < vs::kArchiveCount; ++n) {
            config.archives[n].wrapped = wrap.count(n) != 0;
        }
    }
    for (auto& d : config.archives) {
        if (d.wrapped) {
            d.wrapCount = static_cast<std::uint16_t>(wrapCount);
            d.wrapMarkerSlot = wrapMarkerSlot;
        }
    }
    config.speedMask = static_cast<std::uint8_t>(speedMask);
    config.latencyUs = static_cast<std::uint32_t>(latencyMs * 1000.0);
    if (corruptBlock != 0) {
        config.faults.corruptBlock = corruptBlock;
    }
    if (corruptArchive >= 0) {
        config.faults.corruptArchive = static_cast<std::uint8_t>(corruptArchive);
    }
    config.faults.wrongEchoValue = static_cast<std::uint8_t>(wrongEchoValue);
    config.faults.maskAck = maskAck == "none"    ? vs::MaskAcknowledgement::kNone
                            : maskAck == "wrong" ? vs::MaskAcknowledgement::kWrong
                                                 : vs::MaskAcknowledgement::kNormal;
    for (int n : wrongHeaderChecksum) {
        config.faults.wrongHeaderChecksum |= static_cast<std::uint8_t>(1u << n);
    }
    config.faults.identDeviceType = static_cast<std::uint8_t>(identDeviceType);
    config.faults.headerDeviceType = static_cast<std::uint8_t>(headerDeviceType);

    vs::LoggerModel model(config);
    if (verbose) {
        model.SetTrace([](std::string_view line) {
            std::fprintf(stderr, "           logger: %.*s\n", static_cast<int>(line.size()),
                         line.data());
        });
    }
    if (!dumpDir.empty() && !DumpArchives(model, dumpDir)) {
        return kExitOutput;
    }

    std::string error;
    int stopRead = -1;
    if (!InstallStopSignals(stopRead, error)) {
        std::cerr << "vaultscan-emulator: " << error << "\n";
        return kExitTerminal;
    }
    vs::PseudoTerminal pty;
    if (!pty.Open(error)) {
        std::cerr << "vaultscan-emulator: " << error << "\n";
        return kExitTerminal;
    }
    std::cout << pty.SlavePath() << std::endl;

    vs::ServeStats stats;
    const int failure = vs::ServeLine(pty, model, stopRead, verbose ? stderr : nullptr, stats);
    if (failure != 0) {
        std::cerr << "vaultscan-emulator: pseudo-terminal: " << std::strerror(failure) << "\n";
    }
    if (!statsPath.empty()) {
        nlohmann::json json = vs::CountersJson(model.Counters());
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
