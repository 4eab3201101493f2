#include "core/own_terminal.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace vs {

namespace {

// The controlling terminal as the kernel reports it (the seventh field of /proc/self/stat,
// in its own encoding of major and minor numbers); nothing without one.
bool ControllingTerminal(dev_t& device) {
    std::ifstream file("/proc/self/stat");
    std::string stat;
    if (!std::getline(file, stat))
        return false;
    // The command name in parentheses may hold spaces and parentheses of its own.
    const std::size_t name = stat.rfind(')');
    if (name == std::string::npos)
        return false;
    std::istringstream fields(stat.substr(name + 1));
    std::string state;
    long parent = 0;
    long group = 0;
    long session = 0;
    long long tty = 0;
    if (!(fields >> state >> parent >> group >> session >> tty) || tty == 0)
        return false;
    const auto encoded = static_cast<unsigned long long>(tty);
    const unsigned int major = (encoded >> 8) & 0xFFF;
    const unsigned int minor = (encoded & 0xFF) | ((encoded >> 12) & 0xFFF00);
    device = makedev(major, minor);
    return true;
}

}  // namespace

bool IsOwnTerminal(dev_t device) {
    // /dev/tty: whichever terminal controls the process that opens it.
    if (device == makedev(5, 0))
        return true;
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        struct stat status {};
        if (::fstat(fd, &status) == 0 && S_ISCHR(status.st_mode) && status.st_rdev == device &&
            ::isatty(fd))
            return true;
    }
    dev_t controlling = 0;
    return ControllingTerminal(controlling) && controlling == device;
}

bool IsNullDevice(dev_t device) {
    return device == makedev(1, 3);
}

bool TakesOutputInPlace(const struct stat& node) {
    if (S_ISFIFO(node.st_mode))
        return true;
    if (!S_ISCHR(node.st_mode))
        return false;
    struct stat output {};
    const bool isStandardOutput = ::fstat(STDOUT_FILENO, &output) == 0 && S_ISCHR(output.st_mode) &&
                                  output.st_rdev == node.st_rdev;
    return IsNullDevice(node.st_rdev) || IsOwnTerminal(node.st_rdev) || isStandardOutput;
}

}  // namespace vs
