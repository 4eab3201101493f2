// Runs the built executables as a user would: `vaultscan` with arguments and its output and
// exit status collected, and `vaultscan-emulator` in the background on its pseudo-terminal.
// Also temporary folders and whole-file reads and writes.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace vs::test {

inline std::string BinPath(const std::string& name) {
    return std::string(VAULTSCAN_BIN_DIR) + "/" + name;
}

inline bool HaveExecutable(const std::string& name) {
    return ::access(BinPath(name).c_str(), X_OK) == 0;
}

struct Outcome {
    int status = -1;  // exit status, 128 + signal when killed
    std::string out;
    std::string err;
};

namespace detail {

// argv and envp for posix_spawn; `extraEnv` entries ("TZ=...") replace inherited ones.
struct SpawnArgs {
    std::vector<std::string> args;
    std::vector<std::string> env;
    std::vector<char*> argv;
    std::vector<char*> envp;

    SpawnArgs(const std::string& program, const std::vector<std::string>& arguments,
              const std::vector<std::string>& extraEnv) {
        args.push_back(program);
        args.insert(args.end(), arguments.begin(), arguments.end());
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            const std::string key = entry.substr(0, entry.find('=') + 1);
            bool replaced = false;
            for (const std::string& extra : extraEnv) {
                replaced = replaced || extra.rfind(key, 0) == 0;
            }
            if (!replaced)
                env.push_back(entry);
        }
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
    }
};

inline int StatusOf(int raw) {
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

}  // namespace detail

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

// vaultscan-emulator in the background for the lifetime of the object; stopped with SIGTERM
// (SIGKILL if it does not go) by its process id.
class Emulator {
public:
    explicit Emulator(const std::vector<std::string>& arguments) {
        int outPipe[2];
        if (::pipe2(outPipe, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        detail::SpawnArgs spawn(BinPath("vaultscan-emulator"), arguments, {});
        const int spawned = ::posix_spawn(&pid_, spawn.args[0].c_str(), &actions, nullptr,
                                          spawn.argv.data(), spawn.envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(outPipe[1]);
        if (spawned != 0) {
            pid_ = -1;
            ::close(outPipe[0]);
            return;
        }
        out_ = outPipe[0];
        // The first line is the pseudo-terminal's path; the logger is ready once it is out.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        std::string line;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd fd{out_, POLLIN, 0};
            if (::poll(&fd, 1, 200) <= 0)
                continue;
            char c = 0;
            if (::read(out_, &c, 1) != 1)
                break;
            if (c == '\n') {
                device_ = line;
                break;
            }
            line += c;
        }
    }
    ~Emulator() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int raw = 0;
            for (int waited = 0; waited < 5000; waited += 10) {
                if (::waitpid(pid_, &raw, WNOHANG) == pid_) {
                    pid_ = -1;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            if (pid_ > 0) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &raw, 0);
            }
        }
        if (out_ >= 0)
            ::close(out_);
    }
    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    // The pseudo-terminal the logger answers on; empty when it did not start.
    const std::string& Device() const { return device_; }
    // Reads the emulator's further lines on stdout (--announce-blocks) until one equals
    // `line`; false when none came within `timeoutMs`.
    bool WaitForLine(const std::string& line, int timeoutMs = 20000) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        std::string current;
        while (out_ >= 0 && std::chrono::steady_clock::now() < deadline) {
            pollfd fd{out_, POLLIN, 0};
            if (::poll(&fd, 1, 50) <= 0)
                continue;
            char c = 0;
            if (::read(out_, &c, 1) != 1)
                return false;
            if (c != '\n') {
                current += c;
            } else if (current == line) {
                return true;
            } else {
                current.clear();
            }
        }
        return false;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string device_;
};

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

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vaultscan-cli-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr)
            path_ = pattern;
    }
    ~TempDir() {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

inline void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

inline std::string ReadText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

}  // namespace vs::test
