/*
 * Runs a program as a child process and reports its wall time, CPU time, peak memory and how it
 * ended. Start forks and executes it with standard output going to a file or, when no path is
 * given, into a pipe that ReadLine reads with a deadline. Wait reaps the child and clears the
 * process id, after which Signal and the destructor's kill do nothing. RunSectionProgram puts
 * Start and Wait together for programs that print a section of text.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vs::bench {

namespace {

double Seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

}  // namespace

ChildProcess::~ChildProcess() {
    if (stdoutPipe_ >= 0) {
        ::close(stdoutPipe_);
    }
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        Wait();
    }
}

bool ChildProcess::Start(const std::vector<std::string>& argv, const std::string& stdoutPath,
                         const std::string& stderrPath, std::string& error) {
    // Everything the child needs is prepared before the fork: the driver runs several
    // measurements on threads, and between fork and exec only plain system calls are safe.
    std::vector<char*> args;
    // The pointers lead into the caller's strings, which stay alive through the fork; execv asks
    // for char* but does not write to them.
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);

    int pipeFds[2] = {-1, -1};
    if (stdoutPath.empty() && ::pipe2(pipeFds, O_CLOEXEC) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int out = stdoutPath.empty() ? pipeFds[1]
                                       : ::open(stdoutPath.c_str(),
                                                O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err = ::open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // When piping, out is the pipe's write end, so the list covers both ends without closing one
    // twice.
    const auto closeAll = [&] {
        for (int fd : {in, out, err, pipeFds[0]}) {
            if (fd >= 0)
                ::close(fd);
        }
    };
    if (in < 0 || out < 0 || err < 0) {
        error = std::string("cannot open the child's output files: ") + std::strerror(errno);
        closeAll();
        return false;
    }

    // Taken before the fork, so the wall time includes starting the program.
    started_ = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid < 0) {
        error = std::string("fork: ") + std::strerror(errno);
        closeAll();
        return false;
    }
    if (pid == 0) {
        ::dup2(in, STDIN_FILENO);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        ::execv(args[0], args.data());
        // _exit leaves out the exit handlers and the buffered output copied from the parent.
        _exit(127);
    }
    // The closes below also give up the parent's copy of the write end, or the pipe would not
    // report end of file after the child exits.
    pid_ = pid;
    ::close(in);
    ::close(out);
    ::close(err);
    stdoutPipe_ = pipeFds[0];
    return true;
}

std::optional<std::string> ChildProcess::ReadLine(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (const auto end = pending_.find('\n'); end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return line;
        }
        if (stdoutPipe_ < 0) {
            return std::nullopt;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Less than a whole millisecond left rounds down to 0 and counts as a timeout.
        if (left.count() <= 0) {
            return std::nullopt;
        }
        pollfd watch{stdoutPipe_, POLLIN, 0};
        const int ready = ::poll(&watch, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return std::nullopt;
        }
        char buffer[512];
        const ssize_t n = ::read(stdoutPipe_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // After end of file or a read error the loop goes round once more and returns nothing, as
        // the pipe is now -1. Text without a final newline stays in pending_ and is not returned.
        if (n <= 0) {
            ::close(stdoutPipe_);
            stdoutPipe_ = -1;
            continue;
        }
        pending_.append(buffer, static_cast<std::size_t>(n));
    }
}

void ChildProcess::Signal(int signal) const {
    if (pid_ > 0) {
        ::kill(pid_, signal);
    }
}

ChildUsage ChildProcess::Wait() {
    ChildUsage usage;
    if (pid_ <= 0) {
        return usage;
    }
    int status = 0;
    rusage used{};
    pid_t reaped;
    do {
        reaped = ::wait4(pid_, &status, 0, &used);
    } while (reaped < 0 && errno == EINTR);
    usage.wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    // The system may give a reaped id to another process, so it must not be signalled again; a
    // second Wait returns default usage.
    pid_ = -1;
    if (reaped < 0) {
        return usage;
    }
    usage.userSeconds = Seconds(used.ru_utime);
    usage.systemSeconds = Seconds(used.ru_stime);
    usage.maxRssKb = used.ru_maxrss;
    if (WIFEXITED(status)) {
        usage.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        usage.signal = WTERMSIG(status);
    }
    return usage;
}

bool RunSectionProgram(const std::string& program, const std::vector<std::string>& arguments,
                       const std::string& workDir, std::string& section, std::string& error) {
    // Start succeeds even when the program cannot be executed, since that only shows as the
    // child's exit code 127; this check gives a plainer message.
    if (!std::filesystem::exists(program)) {
        error = program + " is missing";
        return false;
    }
    const std::string name = std::filesystem::path(program).filename().string();
    const std::string out = workDir + "/" + name + ".md";
    const std::string err = workDir + "/" + name + ".err";
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ChildProcess child;
    if (!child.Start(argv, out, err, error))
        return false;
    if (!child.Wait().Succeeded()) {
        error = name + " failed (see " + err + ")";
        return false;
    }
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    section = text.str();
    if (section.empty())
        error = name + " printed no figures";
    return !section.empty();
}

}  // namespace vs::bench
