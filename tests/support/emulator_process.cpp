/*
 * Starts the emulator with posix_spawn, reads its stdout through a pipe and ends it by signal. The
 * constructor keeps the pipe's read end in out_ and takes the first line as the device path;
 * NextLine and WaitForLine consume further lines through ReadLine. Stop reaps the child and sets
 * pid_ to -1, so a second call, such as the destructor's, returns at once. The pipe stays open
 * until destruction, so buffered lines can still be read after Stop.
 */
#include "support/emulator_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "support/built_programs.h"

namespace vs::test {

Emulator::Emulator(const std::vector<std::string>& arguments) {
    int outPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // dup2 leaves descriptor 1 without close-on-exec, so the child keeps its stdout while the
    // original pipe ends close at exec.
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    detail::SpawnArgs spawn(BinPath("vaultscan-emulator"), arguments, {});
    const int spawned = ::posix_spawn(&pid_, spawn.args[0].c_str(), &actions, nullptr,
                                      spawn.argv.data(), spawn.envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(outPipe[1]);
    if (spawned != 0) {
        // After a failed spawn the pid is unspecified, and Stop relies on -1.
        pid_ = -1;
        ::close(outPipe[0]);
        return;
    }
    out_ = outPipe[0];
    // The first line is the pseudo-terminal's path; the logger is ready once it is out.
    std::string line;
    if (ReadLine(std::chrono::steady_clock::now() + std::chrono::seconds(20), line, {}) &&
        line.rfind("/dev/", 0) == 0)
        device_ = line;
}

Emulator::~Emulator() {
    Stop();
    if (out_ >= 0)
        ::close(out_);
}

bool Emulator::ReadLine(std::chrono::steady_clock::time_point deadline, std::string& line,
                        const std::function<void()>& whileWaiting) {
    line.clear();
    while (out_ >= 0 && std::chrono::steady_clock::now() < deadline) {
        if (whileWaiting)
            whileWaiting();
        pollfd fd{out_, POLLIN, 0};
        if (::poll(&fd, 1, 50) <= 0)
            continue;
        char c = 0;
        // Reading one byte at a time leaves whatever follows the newline in the pipe for the next
        // call. End of file or a read error gives false, even after part of a line.
        if (::read(out_, &c, 1) != 1)
            return false;
        if (c == '\n')
            return true;
        line += c;
    }
    return false;
}

std::string Emulator::NextLine(int timeoutMs) {
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    return ReadLine(deadline, line, {}) ? line : std::string();
}

bool Emulator::WaitForLine(const std::string& line, int timeoutMs,
                           const std::function<void()>& whileWaiting) {
    // One deadline covers all the lines read, so lines that do not match do not extend the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string current;
    while (ReadLine(deadline, current, whileWaiting)) {
        if (current == line)
            return true;
    }
    return false;
}

int Emulator::Stop(int timeoutMs) {
    // kill with 0 or -1 would signal a whole set of processes instead of one child.
    if (pid_ <= 0)
        return -1;
    int status = -1;
    ::kill(pid_, SIGTERM);
    int raw = 0;
    for (int waited = 0; waited < timeoutMs; waited += 10) {
        if (::waitpid(pid_, &raw, WNOHANG) == pid_) {
            status = detail::StatusOf(raw);
            pid_ = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Still positive only when the wait ran out; status then stays -1.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &raw, 0);
        pid_ = -1;
    }
    return status;
}

}  // namespace vs::test
