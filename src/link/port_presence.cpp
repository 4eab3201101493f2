/*
 * Judges a port from its node and the kernel's lock list. LookAtPort takes the node's device and
 * inode numbers from stat, then tests each line of /proc/locks with LockLineHolds until one
 * matches. If the list cannot be read, no line matches and the port counts as present.
 */
#include "link/port_presence.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

namespace vs {

namespace {

// The whole of `text` as a number in `base`.
template <typename Number>
bool ParseAll(std::string_view text, Number& value, int base = 10) {
    // from_chars stops at the first character that does not fit, so "23x" is refused because the
    // end was not reached.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return error == std::errc{} && end == text.data() + text.size() && !text.empty();
}

}  // namespace

bool LockLineHolds(const std::string& line, unsigned major, unsigned minor,
                   unsigned long long inode, long ownPid) {
    // "6: FLOCK  ADVISORY  WRITE 14758 00:1b:23 0 EOF"; a process waiting for the lock has
    // "->" after the number, and holds nothing.
    std::istringstream fields(line);
    std::vector<std::string> words;
    for (std::string word; fields >> word;)
        words.push_back(word);
    if (words.size() < 6 || words[1] == "->")
        return false;
    // major:minor:inode, the device's numbers in hex.
    const std::string_view file = words[5];
    const std::size_t first = file.find(':');
    // Without a first colon, first + 1 wraps to 0 and this search finds nothing either, so the
    // check below covers both.
    const std::size_t second = file.find(':', first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos)
        return false;
    unsigned long lockMajor = 0;
    unsigned long lockMinor = 0;
    unsigned long long lockInode = 0;
    long pid = 0;
    // "00:1b:23" gives major 0, minor 27 and inode 23, which is decimal. A lock of this process
    // does not count.
    return ParseAll(file.substr(0, first), lockMajor, 16) &&
           ParseAll(file.substr(first + 1, second - first - 1), lockMinor, 16) &&
           ParseAll(file.substr(second + 1), lockInode) && ParseAll(words[4], pid) &&
           lockMajor == major && lockMinor == minor && lockInode == inode && pid != ownPid;
}

PortPresence LookAtPort(const std::string& device) {
    struct stat node {};
    if (device.empty() || ::stat(device.c_str(), &node) != 0)
        return errno == EACCES ? PortPresence::kPresent : PortPresence::kGone;
    std::ifstream locks("/proc/locks");
    const long own = static_cast<long>(::getpid());
    for (std::string line; std::getline(locks, line);) {
        // Locks are listed by the file system that holds the node, hence st_dev and not st_rdev.
        if (LockLineHolds(line, ::major(node.st_dev), ::minor(node.st_dev), node.st_ino, own))
            return PortPresence::kHeld;
    }
    return PortPresence::kPresent;
}

}  // namespace vs
