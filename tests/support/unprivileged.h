// Permission checks do not apply to root, and CI runs the tests as root. A case about a
// refused permission therefore runs its body in a child process that has dropped to the user
// "nobody" first (or, for an ordinary user, as that user). The body reports what it saw as a
// text through a pipe; the test makes its assertions on that text in the parent.
#pragma once

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>

#include "support/child_process.h"

namespace vs::test {

// Nothing when no unprivileged user can be had; the caller skips the case then.
inline std::optional<std::string> RunUnprivileged(const std::function<std::string()>& body) {
    constexpr int kCannotDrop = 77;
    const ChildReport report = RunInChild(body, [] {
        if (::geteuid() == 0) {
            const passwd* nobody = ::getpwnam("nobody");
            if (nobody == nullptr || nobody->pw_uid == 0 || ::setgroups(0, nullptr) != 0 ||
                ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0 ||
                ::geteuid() == 0) {
                return kCannotDrop;
            }
        }
        return 0;
    });
    if (report.status == kCannotDrop) {
        return std::nullopt;
    }
    return report.text;
}

}  // namespace vs::test
