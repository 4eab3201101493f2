// An archive read over a real pseudo-terminal, through the termios port, from the emulator
// executable: the same bytes and timing rules as a USB serial adapter, end to end.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "link/comm_port.h"
#include "protocol/archive_session.h"

extern char** environ;

namespace vs::test {
namespace {

namespace fs = std::filesystem;

// The emulator as a child process; stopped and reaped when this goes away.
class EmulatorProcess {
public:
    bool Start(const std::string& exe, const std::vector<std::string>& args) {
        int out[2];
        if (::pipe(out) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> all{exe};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const int spawned =
            posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        stdout_ = out[0];
        return spawned == 0;
    }

    // The first line the emulator prints, waiting at most `limit`.
    std::string FirstLine(std::chrono::milliseconds limit) {
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{stdout_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            char c = 0;
            if (::read(stdout_, &c, 1) != 1)
                break;
            if (c == '\n')
                return line;
            line.push_back(c);
        }
        return {};
    }

    ~EmulatorProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        if (stdout_ >= 0)
            ::close(stdout_);
    }

private:
    pid_t pid_ = -1;
    int stdout_ = -1;
};

std::vector<std::uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PseudoTerminalSession, ReadsTheCurrentArchiveAt57600WithChecksums) {
    const std::string exe = VAULTSCAN_BIN_DIR "/vaultscan-emulator";
    if (!fs::exists(exe))
        GTEST_SKIP() << exe << " is not built";

    const fs::path dump =
        fs::temp_directory_path() / ("vaultscan-protocol-" + std::to_string(::getpid()));
    EmulatorProcess emulator;
    ASSERT_TRUE(emulator.Start(exe, {"--current", "5", "--dump", dump.string()}));
    const std::string device = emulator.FirstLine(std::chrono::seconds(10));
    ASSERT_FALSE(device.empty()) << "the emulator printed no device path";
    const PortFactory ports;  // the real termios port
    const std::uint16_t port = ports.Directory().Register(device);
    ASSERT_NE(port, 0);

    ArchiveSession session(ports);
    session.SetPort(port);
    ASSERT_EQ(session.Connect(), rc::kOk);
    EXPECT_EQ(session.Link().Speed(), 57600u);
    EXPECT_FALSE(session.NoChecksums());
    std::uint16_t current = 0;
    ASSERT_EQ(session.CurrentArchive(current), rc::kOk);
    ASSERT_EQ(current, 5);
    ASSERT_EQ(session.SelectArchive(current), rc::kOk);
    ASSERT_EQ(session.ReadHeader(), rc::kOk);
    ASSERT_EQ(session.Prepare(), rc::kOk);
    while (session.Remaining() > 0)
        ASSERT_EQ(session.ReadNext(), rc::kOk);
    ASSERT_EQ(session.Complete(), rc::kOk);
    EXPECT_FALSE(session.Link().IsOpen());

    const auto image = session.TakeImage();
    const std::vector<std::uint8_t> received(image->Data(), image->Data() + image->UsedLength());
    EXPECT_EQ(received, ReadFile(dump / "archive-5.dtf"));
    std::error_code ignored;
    fs::remove_all(dump, ignored);
}

}  // namespace
}  // namespace vs::test
