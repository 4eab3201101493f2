// Runs a test's body in a child process, for what a test must not do to its own process:
// take another terminal as standard output, become a session leader with a controlling
// terminal, drop its privileges, receive a signal that ends it. The body reports what it saw
// as a text through a pipe; the test makes its assertions on that text in the parent.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <functional>
#include <optional>
#include <string>

namespace vs::test {

struct ChildReport {
    std::string text;  // what the body returned
    int status = -1;   // its exit status, or 128 + the signal that ended it
};

// `prepare` runs first in the child: a nonzero value is its exit status at once, without the
// body.
inline ChildReport RunInChild(const std::function<std::string()>& body,
                              const std::function<int()>& prepare = {}) {
    ChildReport report;
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        return report;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return report;
    }
    if (child == 0) {
        ::close(pipeFds[0]);
        if (prepare) {
            if (const int status = prepare(); status != 0) {
                ::_exit(status);
            }
        }
        const std::string seen = body();
        for (std::size_t written = 0; written < seen.size();) {
            const ssize_t put = ::write(pipeFds[1], seen.data() + written, seen.size() - written);
            if (put <= 0) {
                ::_exit(1);
            }
            written += static_cast<std::size_t>(put);
        }
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::array<char, 4096> chunk{};
    for (ssize_t got; (got = ::read(pipeFds[0], chunk.data(), chunk.size())) != 0;) {
        if (got > 0) {
            report.text.append(chunk.data(), static_cast<std::size_t>(got));
        } else if (errno != EINTR) {
            break;
        }
    }
    ::close(pipeFds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    report.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return report;
}

}  // namespace vs::test
