// The emulator executable over its pseudo-terminal, as the tool sees it: a serial device
// that answers 44 with 00 FF, can be closed and opened again, and stops cleanly on SIGTERM.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "emulator/logger_model.h"

extern char** environ;

namespace vs {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads up to `count` bytes within `ms`.
Bytes ReadFor(int fd, std::size_t count, int ms) {
    Bytes out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (out.size() < count) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) {
            break;
        }
        std::uint8_t b[64];
        const ssize_t n = ::read(fd, b, std::min(sizeof b, count - out.size()));
        if (n <= 0) {
            break;
        }
        out.insert(out.end(), b, b + n);
    }
    return out;
}

int OpenRaw1200(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0) {
        return fd;
    }
    termios t{};
    ::tcgetattr(fd, &t);
    ::cfmakeraw(&t);
    ::cfsetispeed(&t, B1200);
    ::cfsetospeed(&t, B1200);
    ::tcsetattr(fd, TCSANOW, &t);
    return fd;
}

// One line of `fd` without its newline, read within 5 s.
std::string ReadLine(int fd) {
    std::string line;
    for (Bytes c; (c = ReadFor(fd, 1, 5000)).size() == 1 && c[0] != '\n';) {
        line.push_back(static_cast<char>(c[0]));
    }
    return line;
}

// Exit status of `pid` within `ms`, or -1 if it is still running.
int WaitExit(pid_t pid, int ms) {
    for (int waited = 0; waited < ms; waited += 10) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

// The emulator with `options`, its stdout on a pipe; the first line it prints, the terminal's
// path, goes to `path`.
struct Emulator {
    pid_t pid = 0;
    int out = -1;
    std::string path;
};

Emulator SpawnEmulator(const std::vector<std::string>& options) {
    Emulator emulator;
    const std::string exe = std::string(VAULTSCAN_BIN_DIR) + "/vaultscan-emulator";
    int out[2];
    if (::pipe(out) != 0)
        return emulator;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> args = {exe};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    const int spawned =
        ::posix_spawn(&emulator.pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    emulator.out = out[0];
    if (spawned != 0) {
        emulator.pid = 0;
        return emulator;
    }
    emulator.path = ReadLine(emulator.out);
    return emulator;
}

// Stops the emulator by SIGTERM; its exit status, or -1 when it had to be killed.
int StopEmulator(Emulator& emulator) {
    ::kill(emulator.pid, SIGTERM);
    const int status = WaitExit(emulator.pid, 5000);
    if (status < 0) {
        ::kill(emulator.pid, SIGKILL);
        ::waitpid(emulator.pid, nullptr, 0);
    }
    ::close(emulator.out);
    return status;
}

TEST(EmulatorExecutable, ServesThePseudoTerminalAcrossReopensAndStopsOnSigterm) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("vs-emulator-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string stats = (dir / "stats.json").string();
    const std::string dump = (dir / "dump").string();
    Emulator emulator = SpawnEmulator({"--stats", stats, "--dump", dump});
    ASSERT_NE(emulator.pid, 0);
    const std::string& path = emulator.path;
    ASSERT_FALSE(path.empty());

    for (int session = 0; session < 2; ++session) {
        SCOPED_TRACE(session);
        const int fd = OpenRaw1200(path);
        ASSERT_GE(fd, 0) << path;
        const std::uint8_t attention = 0x44;
        ASSERT_EQ(::write(fd, &attention, 1), 1);
        EXPECT_EQ(ReadFor(fd, 2, 2000), (Bytes{0x00, 0xFF}));
        ::close(fd);
    }

    const pid_t pid = emulator.pid;
    EXPECT_EQ(StopEmulator(emulator), 0);
    EXPECT_NE(::kill(pid, 0), 0);  // reaped: nothing left running

    std::ifstream in(stats);
    const nlohmann::json counters = nlohmann::json::parse(in, nullptr, false);
    ASSERT_FALSE(counters.is_discarded());
    EXPECT_EQ(counters["bytesReceived"], 2);
    EXPECT_EQ(counters["sentAtBaud"]["1200"], 4);
    // The dumped files are the logger's archives byte for byte.
    const LoggerModel logger{EmulatorConfig{}};
    for (int n = 0; n < kArchiveCount; ++n) {
        std::ifstream file(dump + "/archive-" + std::to_string(n) + ".dtf", std::ios::binary);
        const Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes, logger.Archive(n).File()) << n;
    }
    std::filesystem::remove_all(dir);
}

// Someone else relaunches the logger between two downloads: the next conversation finds the
// new deployment current.
TEST(EmulatorExecutable, ARelaunchSignalStartsTheNextDeploymentForTheNextSession) {
    Emulator emulator = SpawnEmulator({"--relaunch-signal"});
    ASSERT_NE(emulator.pid, 0);
    ASSERT_FALSE(emulator.path.empty());
    ASSERT_EQ(::kill(emulator.pid, SIGUSR1), 0);
    EXPECT_EQ(ReadLine(emulator.out), "relaunched deployment 49 in archive 4");

    const int fd = OpenRaw1200(emulator.path);
    ASSERT_GE(fd, 0) << emulator.path;
    const std::uint8_t report[] = {0x44, 0x4C, 0x52};
    for (std::uint8_t b : report) {
        ASSERT_EQ(::write(fd, &b, 1), 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(ReadFor(fd, 8, 2000), (Bytes{0x00, 0xFF, 0xB3, 0xFF, 0x52, 0xFF, 4, 0xFF}));
    ::close(fd);
    EXPECT_EQ(StopEmulator(emulator), 0);
}

}  // namespace
}  // namespace vs
