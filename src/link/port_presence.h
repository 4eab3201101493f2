// How a serial device stands, seen from outside: whether its node is there, and whether
// another program holds it, found without opening it. Opening a port to find out would
// raise its modem lines and, for an instant, take the lock another program may be reaching
// for; looking at the node and at the kernel's list of file locks does neither. A program
// that holds the port without a lock (only in exclusive mode) is not seen here; the trial
// open before a run finds it.
#pragma once

#include <string>

namespace vs {

enum class PortPresence {
    kPresent,  // the node is there, and no other process holds a lock on it
    kGone,     // no such node (an adapter unplugged, a pseudo-terminal closed)
    kHeld,     // another process holds a lock on it
};

PortPresence LookAtPort(const std::string& device);

// Whether a line of /proc/locks is a lock held (not waited for) on the file with device
// numbers `major`:`minor` and inode `inode`, by a process other than `ownPid`.
bool LockLineHolds(const std::string& line, unsigned major, unsigned minor,
                   unsigned long long inode, long ownPid);

}  // namespace vs
