/*
 * Works out the default path of the library from the environment, falling back to the password
 * database when HOME is not an absolute path. It only builds the text and creates nothing.
 */
#include "library/library_location.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace vs {

namespace {

constexpr const char* kLibraryName = "/vaultscan/library.sqlite";

bool IsAbsolute(const char* path) {
    return path != nullptr && path[0] == '/';
}

// The home folder of the password database, for a process started without HOME.
std::string AccountHome() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when there is no fixed limit.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr || !IsAbsolute(found->pw_dir)) {
        return {};
    }
    return found->pw_dir;
}

}  // namespace

std::string DefaultLibraryPathFor(const char* dataHome, const char* home) {
    if (IsAbsolute(dataHome))
        return std::string(dataHome) + kLibraryName;
    std::string base = IsAbsolute(home) ? std::string(home) : AccountHome();
    if (base.empty())
        return {};
    // Avoids a double slash: "/home/u/" gives "/home/u/.local/share/vaultscan/library.sqlite", and
    // "/" becomes an empty base that still yields an absolute path.
    if (base.back() == '/')
        base.pop_back();
    return base + "/.local/share" + kLibraryName;
}

std::string DefaultLibraryPath() {
    return DefaultLibraryPathFor(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

}  // namespace vs
