// Runs `vaultscan` as a user would, with arguments, and collects its output and exit status.
// The emulator, temporary folders and whole files come from the shared test support.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/built_programs.h"
#include "support/emulator_process.h"
#include "support/file_contents.h"
#include "support/temp_dir.h"

namespace vs::test {

struct Outcome {
    int status = -1;  // exit status, 128 + signal when killed
    std::string out;
    std::string err;
};

namespace detail {

// Spawns the program with stdin on /dev/null, stdout on a pipe and stderr on `errFd`, and
// collects both outputs until they close, or kills it after `timeoutMs`.
inline Outcome Collect(const std::vector<std::string>& arguments,
                       const std::vector<std::string>& extraEnv, int timeoutMs,
                       const std::string& program, int errRead, int errWrite) {
    Outcome outcome;
    int outPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0)
        return outcome;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errWrite, 2);
    SpawnArgs spawn(BinPath(program), arguments, extraEnv);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, spawn.args[0].c_str(), &actions, nullptr,
                                      spawn.argv.data(), spawn.envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(outPipe[1]);
    ::close(errWrite);
    if (spawned != 0) {
        ::close(outPipe[0]);
        ::close(errRead);
        return outcome;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errRead, POLLIN, 0}};
    std::string* sinks[2] = {&outcome.out, &outcome.err};
    int open = 2;
    bool killed = false;
    while (open > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) {
            ::kill(pid, SIGKILL);
            killed = true;
            break;
        }
        if (::poll(fds, 2, static_cast<int>(left)) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[65536];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                // End of a pipe, or EIO from a terminal whose other side has closed.
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (const pollfd& fd : fds) {
        if (fd.fd >= 0)
            ::close(fd.fd);
    }
    int raw = 0;
    ::waitpid(pid, &raw, 0);
    outcome.status = killed ? -1 : StatusOf(raw);
    return outcome;
}

}  // namespace detail

// Runs `vaultscan` (or `program` from the bin folder) to its end, or kills it after
// `timeoutMs`. Its stdin is /dev/null, stdout and stderr are pipes (not terminals).
inline Outcome RunTool(const std::vector<std::string>& arguments,
                       const std::vector<std::string>& extraEnv = {}, int timeoutMs = 120000,
                       const std::string& program = "vaultscan") {
    int errPipe[2];
    if (::pipe2(errPipe, O_CLOEXEC) != 0)
        return {};
    return detail::Collect(arguments, extraEnv, timeoutMs, program, errPipe[0], errPipe[1]);
}

// As RunTool, with stderr on a pseudo-terminal, as when a person runs the tool.
inline Outcome RunWithTerminal(const std::vector<std::string>& arguments, int timeoutMs = 120000) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
        return {};
    const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0)
        return {};
    return detail::Collect(arguments, {}, timeoutMs, "vaultscan", master, slave);
}

// vaultscan in the background, its stdout and stderr going to files.
class BackgroundTool {
public:
    BackgroundTool(const std::vector<std::string>& arguments, const std::string& outPath,
                   const std::string& errPath) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        detail::SpawnArgs spawn(BinPath("vaultscan"), arguments, {});
        if (::posix_spawn(&pid_, spawn.args[0].c_str(), &actions, nullptr, spawn.argv.data(),
                          spawn.envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~BackgroundTool() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    BackgroundTool(const BackgroundTool&) = delete;
    BackgroundTool& operator=(const BackgroundTool&) = delete;

    bool Started() const { return pid_ > 0; }
    void Signal(int signal) const { ::kill(pid_, signal); }
    // The exit status, or -1 when it had not ended within `timeoutMs` (it is killed then).
    int Wait(int timeoutMs) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        int raw = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            if (::waitpid(pid_, &raw, WNOHANG) == pid_) {
                pid_ = -1;
                return detail::StatusOf(raw);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return -1;
    }

private:
    pid_t pid_ = -1;
};

}  // namespace vs::test
