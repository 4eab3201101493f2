/*
 * Creates a pseudo-terminal pair, holds both ends open and keeps count of the other opens of the
 * slave. Open comes first and fills in the descriptors that the other methods use. After that,
 * OnWatchReadable turns inotify events into the open count behind PcPortOpen, while PcBaud reads
 * the line speed through the slave handle.
 */
#include "emulator/pseudo_terminal.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vs {
namespace {

struct SpeedRow {
    speed_t speed;
    std::uint32_t baud;
};
constexpr SpeedRow kSpeeds[] = {
    {B300, 300},     {B600, 600},       {B1200, 1200},     {B2400, 2400},
    {B4800, 4800},   {B9600, 9600},     {B19200, 19200},   {B38400, 38400},
    {B57600, 57600}, {B115200, 115200}, {B230400, 230400}, {B460800, 460800},
};

// Call it straight after the failing step, while errno is still that step's.
std::string Failed(const char* step) {
    return std::string(step) + ": " + std::strerror(errno);
}

}  // namespace

std::uint32_t BaudOfSpeed(unsigned speed) {
    for (const SpeedRow& row : kSpeeds) {
        if (row.speed == speed) {
            return row.baud;
        }
    }
    return 0;
}

// Descriptors that were never obtained are still -1 and are skipped, so this also cleans up after
// an Open that failed halfway.
PseudoTerminal::~PseudoTerminal() {
    for (int fd : {watch_, slave_, master_}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

bool PseudoTerminal::Open(std::string& error) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0) {
        error = Failed("posix_openpt");
        return false;
    }
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        error = Failed("grantpt/unlockpt");
        return false;
    }
    const char* path = ::ptsname(master_);
    if (path == nullptr) {
        error = Failed("ptsname");
        return false;
    }
    slavePath_ = path;
    slave_ = ::open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) {
        error = Failed(("open " + slavePath_).c_str());
        return false;
    }
    termios settings{};
    if (::tcgetattr(slave_, &settings) != 0) {
        error = Failed("tcgetattr");
        return false;
    }
    ::cfmakeraw(&settings);
    ::cfsetispeed(&settings, B1200);
    ::cfsetospeed(&settings, B1200);
    if (::tcsetattr(slave_, TCSANOW, &settings) != 0) {
        error = Failed("tcsetattr");
        return false;
    }
    const int flags = ::fcntl(master_, F_GETFL);
    if (flags < 0 || ::fcntl(master_, F_SETFL, flags | O_NONBLOCK) != 0) {
        error = Failed("fcntl");
        return false;
    }
    // Our own open came before the watch, so only the tool's opens and closes are counted.
    watch_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // A missing watch does not fail Open; watch_ is -1 and the port then counts as open
    // throughout.
    if (watch_ >= 0 && ::inotify_add_watch(watch_, path, IN_OPEN | IN_CLOSE) < 0) {
        ::close(watch_);
        watch_ = -1;
    }
    return true;
}

std::uint32_t PseudoTerminal::PcBaud() const {
    termios settings{};
    // Line settings belong to the terminal, not to a handle, so this handle sees the speed the
    // tool set on its own.
    if (::tcgetattr(slave_, &settings) != 0) {
        return 0;
    }
    return BaudOfSpeed(::cfgetospeed(&settings));
}

void PseudoTerminal::OnWatchReadable() {
    alignas(inotify_event) char buffer[4096];
    bool closed = false;
    for (;;) {
        const ssize_t n = ::read(watch_, buffer, sizeof buffer);
        // The descriptor is non-blocking, so the loop drains it until read reports nothing left.
        if (n <= 0) {
            break;
        }
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->mask & IN_OPEN) {
                ++pcOpens_;
            }
            if (event->mask & IN_CLOSE) {
                // Held at zero so that an unmatched close cannot push the count negative.
                pcOpens_ = pcOpens_ > 0 ? pcOpens_ - 1 : 0;
                closed = true;
            }
            // Events vary in length: the fixed part is followed by `len` bytes of name.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    // Judged after the whole batch: open, close, open counts 1, 0, 1, so a port already reopened
    // is not flushed.
    if (closed && pcOpens_ == 0) {
        ::tcflush(slave_, TCIFLUSH);
        ::ioctl(slave_, TIOCNXCL);
    }
}

}  // namespace vs
