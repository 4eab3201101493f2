// Which devices are the process's own terminals, and which devices an output may go to. Each
// case runs in a child process, which takes the terminals it needs as its standard streams
// or as its controlling terminal.
#include "core/own_terminal.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/child_process.h"

namespace vs {
namespace {

struct Pty {
    Pty() { EXPECT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0); }
    ~Pty() {
        ::close(master);
        ::close(slave);
    }
    dev_t Device() const {
        struct stat status {};
        EXPECT_EQ(::fstat(slave, &status), 0);
        return status.st_rdev;
    }
    int master = -1;
    int slave = -1;
    char name[256] = {};
};

// "own" or "other", as the child sees the device.
std::string Seen(dev_t device) {
    return IsOwnTerminal(device) ? "own" : "other";
}

TEST(OwnTerminal, TheTerminalsOfTheStandardStreamsAndTheControllingOne) {
    for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        const Pty pty;
        const test::ChildReport seen = test::RunInChild([&] {
            ::dup2(pty.slave, stream);
            return Seen(pty.Device());
        });
        EXPECT_EQ(seen.text, "own") << "stream " << stream;
    }

    const Pty elsewhere;
    EXPECT_EQ(test::RunInChild([&] { return Seen(elsewhere.Device()); }).text, "other");
    EXPECT_EQ(test::RunInChild([] { return Seen(makedev(5, 0)); }).text, "own") << "/dev/tty";

    // A session leader that opens a terminal without O_NOCTTY is controlled by it, with its
    // streams elsewhere.
    const Pty controlling;
    const test::ChildReport seen = test::RunInChild([&] {
        ::setsid();
        const int fd = ::open(controlling.name, O_RDWR);
        const int null = ::open("/dev/null", O_RDWR);
        for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
            ::dup2(null, stream);
        const std::string seen = Seen(controlling.Device());
        ::close(fd);
        return seen;
    });
    EXPECT_EQ(seen.text, "own");
}

TEST(OwnTerminal, AnOutputGoesOnlyIntoAFifoNullOrThisTerminal) {
    const std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) / ("own_terminal_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string fifo = (folder / "fifo").string();
    const std::string disk = (folder / "disk").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const bool haveBlock = ::mknod(disk.c_str(), S_IFBLK | 0600, makedev(7, 0)) == 0;

    const auto takes = [](const std::string& path) {
        struct stat status {};
        EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
        return TakesOutputInPlace(status);
    };
    EXPECT_TRUE(takes(fifo));
    EXPECT_TRUE(takes("/dev/null"));
    EXPECT_FALSE(takes("/dev/zero"));
    if (haveBlock) {
        EXPECT_FALSE(takes(disk)) << "a block device";
    }

    // A terminal is taken when it is this process's own, as a serial port never is.
    const Pty pty;
    EXPECT_FALSE(takes(pty.name));
    const test::ChildReport own = test::RunInChild([&] {
        ::dup2(pty.slave, STDOUT_FILENO);
        return std::string(takes(pty.name) ? "taken" : "refused");
    });
    EXPECT_EQ(own.text, "taken");
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace vs
