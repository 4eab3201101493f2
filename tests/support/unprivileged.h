// Permission checks do not apply to root, and CI runs the tests as root. A case about a
// refused permission therefore runs its body in a child process that has dropped to the user
// "nobody" first (or, for an ordinary user, as that user). The body reports what it saw as a
// text through a pipe; the test makes its assertions on that text in the parent.
#pragma once

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <functional>
#include <optional>
#include <string>

namespace vs::test {

// Nothing when no unprivileged user can be had; the caller skips the case then.
inline std::optional<std::string> RunUnprivileged(const std::function<std::string()>& body) {
    constexpr int kCannotDrop = 77;
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        return std::nullopt;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return std::nullopt;
    }
    if (child == 0) {
        ::close(pipeFds[0]);
        if (::geteuid() == 0) {
            const passwd* nobody = ::getpwnam("nobody");
            if (nobody == nullptr || nobody->pw_uid == 0 || ::setgroups(0, nullptr) != 0 ||
                ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0 ||
                ::geteuid() == 0) {
                ::_exit(kCannotDrop);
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
    std::string seen;
    std::array<char, 4096> chunk{};
    for (ssize_t got; (got = ::read(pipeFds[0], chunk.data(), chunk.size())) != 0;) {
        if (got > 0) {
            seen.append(chunk.data(), static_cast<std::size_t>(got));
        } else if (errno != EINTR) {
            break;
        }
    }
    ::close(pipeFds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotDrop) {
        return std::nullopt;
    }
    return seen;
}

}  // namespace vs::test
