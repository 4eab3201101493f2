// Another program holding a port, as the kernel sees it: a child process that opens the
// device and takes its lock, and keeps both until the object goes (the child is then ended
// by its pid and waited for).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace vs::test {

class OtherProcessLock {
public:
    explicit OtherProcessLock(const std::string& device) {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        child_ = ::fork();
        if (child_ == 0) {
            const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY);
            const char locked = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? '1' : '0';
            (void)!::write(ready[1], &locked, 1);
            ::pause();
            ::_exit(0);
        }
        char locked = 0;
        holds_ = child_ > 0 && ::read(ready[0], &locked, 1) == 1 && locked == '1';
        ::close(ready[0]);
        ::close(ready[1]);
    }
    ~OtherProcessLock() {
        if (child_ > 0) {
            ::kill(child_, SIGTERM);
            ::waitpid(child_, nullptr, 0);
        }
    }
    OtherProcessLock(const OtherProcessLock&) = delete;
    OtherProcessLock& operator=(const OtherProcessLock&) = delete;

    // The child has the device open and locked.
    bool Holds() const { return holds_; }

private:
    pid_t child_ = -1;
    bool holds_ = false;
};

}  // namespace vs::test
