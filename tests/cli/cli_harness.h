// Runs `vaultscan` as a user would, with arguments, and collects its output and exit status.
// The emulator, temporary folders and whole files come from the shared test support.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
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

// Where the program's standard input comes from and its output goes, other than the pipes.
struct Streams {
    std::string input = "/dev/null";
    std::string output;  // a file or device for stdout instead of the pipe (then out is empty)
};

namespace detail {

// Spawns the program with stdin on /dev/null, stdout on a pipe and stderr on `errFd`, and
// collects both outputs until they close, or kills it after `timeoutMs`.
inline Outcome Collect(const std::vector<std::string>& arguments,
                       const std::vector<std::string>& extraEnv, int timeoutMs,
                       const std::string& program, int errRead, int errWrite,
                       const Streams& streams = Streams{}) {
    Outcome outcome;
    int outPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0)
        return outcome;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, streams.input.c_str(), O_RDONLY, 0);
    if (streams.output.empty()) {
        posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, streams.output.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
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

// As RunTool, with stdin from a file and stdout into a file or device (a full disk:
// /dev/full) instead of the pipe.
inline Outcome RunWithStreams(const std::vector<std::string>& arguments, const Streams& streams,
                              const std::vector<std::string>& extraEnv = {},
                              int timeoutMs = 120000) {
    int errPipe[2];
    if (::pipe2(errPipe, O_CLOEXEC) != 0)
        return {};
    return detail::Collect(arguments, extraEnv, timeoutMs, "vaultscan", errPipe[0], errPipe[1],
                           streams);
}

// As RunTool, with stderr on a pseudo-terminal, as when a person runs the tool.
inline Outcome RunWithTerminal(const std::vector<std::string>& arguments, int timeoutMs = 120000,
                               const std::vector<std::string>& extraEnv = {}) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
        return {};
    const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0)
        return {};
    return detail::Collect(arguments, extraEnv, timeoutMs, "vaultscan", master, slave);
}

// A run in a session of its own on a pseudo-terminal that is its controlling terminal and its
// standard input, output and error, as in a person's terminal window. `out` holds what it
// showed; the terminal's settings before and after are kept for comparison.
struct TerminalRun {
    Outcome outcome;
    std::string terminal;  // the pseudo-terminal's path
    termios before{};
    termios after{};
};

// `arguments` is given the terminal's path, so that a run can be told to use it as a port.
inline TerminalRun RunOnOwnTerminal(
    const std::function<std::vector<std::string>(const std::string&)>& arguments,
    const std::vector<std::string>& extraEnv = {}, int timeoutMs = 60000) {
    TerminalRun run;
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
        return run;
    run.terminal = ::ptsname(master);
    const int watch = ::open(run.terminal.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ::tcgetattr(watch, &run.before);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Opened without O_NOCTTY by a session leader: the terminal becomes the controlling one.
    posix_spawn_file_actions_addopen(&actions, 0, run.terminal.c_str(), O_RDWR, 0);
    posix_spawn_file_actions_adddup2(&actions, 0, 1);
    posix_spawn_file_actions_adddup2(&actions, 0, 2);
    detail::SpawnArgs spawn(BinPath("vaultscan"), arguments(run.terminal), extraEnv);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, spawn.args[0].c_str(), &actions, &attributes,
                                      spawn.argv.data(), spawn.envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned == 0) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        int raw = 0;
        bool ended = false;
        while (!ended && std::chrono::steady_clock::now() < deadline) {
            pollfd fd{master, POLLIN, 0};
            if (::poll(&fd, 1, 20) > 0 && (fd.revents & POLLIN) != 0) {
                char buffer[4096];
                const ssize_t n = ::read(master, buffer, sizeof buffer);
                if (n > 0)
                    run.outcome.out.append(buffer, static_cast<std::size_t>(n));
            }
            ended = ::waitpid(pid, &raw, WNOHANG) == pid;
        }
        if (!ended) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &raw, 0);
        } else {
            run.outcome.status = detail::StatusOf(raw);
        }
        // What was still on its way to the terminal.
        for (pollfd fd{master, POLLIN, 0}; ::poll(&fd, 1, 50) > 0;) {
            char buffer[4096];
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n <= 0)
                break;
            run.outcome.out.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::tcgetattr(watch, &run.after);
    ::close(watch);
    ::close(master);
    return run;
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
