// The emulator executable over its pseudo-terminal, as the tool sees it: a serial device
// that answers D (0x44) with 00 FF, can be closed and opened again, and stops cleanly on SIGTERM.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "emulator/logger_model.h"
#include "support/emulator_process.h"
#include "support/file_contents.h"
#include "support/temp_dir.h"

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

TEST(EmulatorExecutable, ServesThePseudoTerminalAcrossReopensAndStopsOnSigterm) {
    const test::TempDir dir;
    const std::string stats = dir / "stats.json";
    const std::string dump = dir / "dump";

    test::Emulator emulator({"--stats", stats, "--dump", dump});
    const std::string path = emulator.Device();
    ASSERT_FALSE(path.empty());
    const pid_t pid = emulator.Pid();
    ASSERT_GT(pid, 0);

    for (int session = 0; session < 2; ++session) {
        SCOPED_TRACE(session);
        const int fd = OpenRaw1200(path);
        ASSERT_GE(fd, 0) << path;
        const std::uint8_t attention = 0x44;
        ASSERT_EQ(::write(fd, &attention, 1), 1);
        EXPECT_EQ(ReadFor(fd, 2, 2000), (Bytes{0x00, 0xFF}));
        ::close(fd);
    }

    EXPECT_EQ(emulator.Stop(), 0);  // SIGTERM ends it cleanly
    EXPECT_NE(::kill(pid, 0), 0);   // reaped: nothing left running

    std::ifstream in(stats);
    const nlohmann::json counters = nlohmann::json::parse(in, nullptr, false);
    ASSERT_FALSE(counters.is_discarded());
    EXPECT_EQ(counters["bytesReceived"], 2);
    EXPECT_EQ(counters["sentAtBaud"]["1200"], 4);
    // The dumped files are the logger's archives byte for byte.
    const LoggerModel logger{EmulatorConfig{}};
    for (int n = 0; n < kArchiveCount; ++n) {
        EXPECT_EQ(test::ReadBytes(dump + "/archive-" + std::to_string(n) + ".dtf"),
                  logger.Archive(n).File())
            << n;
    }
}

// Someone else relaunches the logger between two downloads: the next conversation finds the
// new deployment current.
TEST(EmulatorExecutable, ARelaunchSignalStartsTheNextDeploymentForTheNextSession) {
    test::Emulator emulator({"--relaunch-signal"});
    ASSERT_GT(emulator.Pid(), 0);
    ASSERT_FALSE(emulator.Device().empty());
    ASSERT_EQ(::kill(emulator.Pid(), SIGUSR1), 0);
    EXPECT_EQ(emulator.NextLine(), "relaunched deployment 49 in archive 4");

    const int fd = OpenRaw1200(emulator.Device());
    ASSERT_GE(fd, 0) << emulator.Device();
    const std::uint8_t report[] = {0x44, 0x4C, 0x52};
    for (std::uint8_t b : report) {
        ASSERT_EQ(::write(fd, &b, 1), 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(ReadFor(fd, 8, 2000), (Bytes{0x00, 0xFF, 0xB3, 0xFF, 0x52, 0xFF, 4, 0xFF}));
    ::close(fd);
    EXPECT_EQ(emulator.Stop(), 0);
}

}  // namespace
}  // namespace vs
