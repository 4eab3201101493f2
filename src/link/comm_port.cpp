// The serial port on a POSIX terminal device.
//
// The logger talks plain 8N1 bytes with no flow control and no line-ending conventions, so
// the terminal is put in raw mode every time it is configured: every byte value, 0x0D, 0x11
// and 0x13 among them, passes both ways unchanged, nothing is echoed, and reads return what
// has arrived without waiting for a line. The device stays nonblocking; a Read that has to
// wait polls the descriptor until its deadline, keeping any bytes of a partial block, so
// nothing spins. A vanished device (USB adapter unplugged, the far end of a pseudo-terminal
// closed) ends every wait at once instead of letting the protocol run out its time-outs.
//
// Only one program may use the port: the terminal is put in exclusive mode and locked with
// flock, so a second opener gets "in use" rather than a share of the logger's answers.
#include "link/comm_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "core/own_terminal.h"
#include "link/line_settings.h"
#include "link/terminal_mode.h"

namespace vs {

namespace {

// How long a write may wait for room in the driver beyond the line time of its bytes.
constexpr std::uint32_t kWriteSlackMs = 1000;
// How long Close waits for the last bytes to leave beyond their line time.
constexpr std::uint32_t kDrainSlackMs = 200;

int RetryOnInterrupt(const auto& call) {
    int result;
    do {
        result = call();
    } while (result != 0 && errno == EINTR);
    return result;
}

// Opens the terminal device and takes its lock, as every Open does first: the descriptor, or
// -1 with `failure` set (no device, a file that is no terminal, a lock someone else holds,
// or one of this program's own terminals).
int OpenLocked(const std::string& device, PortOpenError& failure) {
    if (device.empty()) {
        failure = OpenErrorOf(ENODEV, device);
        return -1;
    }
    // Nonblocking from the start, so that opening a line without carrier does not hang.
    int fd;
    do {
        fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        failure = OpenErrorOf(errno, device);
        return -1;
    }
    const auto refuse = [&](PortOpenError why) {
        ::close(fd);
        failure = std::move(why);
        return -1;
    };
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) {
        return refuse(OpenErrorOf(errno == EINVAL ? ENOTTY : errno, device));
    }
    // Checked on the open device, so that no other name for the same terminal gets past.
    struct stat status {};
    if (::fstat(fd, &status) == 0 && IsOwnTerminal(status.st_rdev)) {
        return refuse(OwnTerminalError(device));
    }
    // Only a lock held by someone else refuses the port; where locks are not supported the
    // exclusive mode still keeps other openers out.
    if (RetryOnInterrupt([&] { return flock(fd, LOCK_EX | LOCK_NB); }) != 0 &&
        errno == EWOULDBLOCK) {
        return refuse(OpenErrorOf(EBUSY, device));
    }
    return fd;
}

bool DeviceGone(int error) {
    return error == EIO || error == ENXIO || error == ENODEV || error == EBADF;
}

}  // namespace

CommPort::CommPort(std::shared_ptr<const PortDirectory> devices)
    : devices_(devices ? std::move(devices) : std::make_shared<const PortDirectory>()) {}

CommPort::~CommPort() {
    if (IsOpen()) {
        CommPort::Close();
    }
}

LinkStatus CommPort::Open(std::uint16_t portNumber, std::uint32_t receiveSize,
                          std::uint32_t transmitSize) {
    if (IsOpen()) {
        Close();
    }
    const std::string device = devices_->Device(portNumber);
    const int fd = OpenLocked(device, openError_);
    if (fd < 0) {
        return kLinkFailed;
    }
    const auto refuseOpened = [&](int error) {
        ::close(fd);
        openError_ = OpenErrorOf(error, device);
        return kLinkFailed;
    };

    termios tio{};
    if (tcgetattr(fd, &tio) != 0) {
        return refuseOpened(errno);
    }
    // What the terminal was set to before: Close puts it back, so that whatever uses the
    // device next (a terminal program, a modem's getty) finds it as it left it.
    original_ = tio;

    // Raw at once, at the rate the driver has: until Configure runs, a cooked terminal would
    // echo the logger's bytes back to it.
    MakeRaw(tio, SettingsOf(tio));
    if (RetryOnInterrupt([&] { return tcsetattr(fd, TCSANOW, &tio); }) != 0) {
        return refuseOpened(errno);
    }
    // Keeps out other openers that do not lock (root is not kept out by this).
    ioctl(fd, TIOCEXCL);
    RequestLowLatency(fd);

    fd_ = fd;
    speed_ = RateOf(cfgetospeed(&tio));
    pending_.clear();
    expected_ = 0;
    deviceLost_ = false;
    openError_ = PortOpenError{};
    openError_.device = device;
    return SerialLink::Open(portNumber, receiveSize, transmitSize);
}

LinkStatus CommPort::Close() {
    if (fd_ >= 0) {
        if (!deviceLost_) {
            RestoreSettings();
        }
        // Exclusive mode belongs to the terminal, not to this descriptor: it would outlast
        // the close while any other program holds the device open, and keep out the next
        // Open of the protocol itself. The lock goes with the descriptor.
        ioctl(fd_, TIOCNXCL);
        ::close(fd_);
        fd_ = -1;
    }
    pending_.clear();
    expected_ = 0;
    deviceLost_ = false;
    speed_ = 0;
    return SerialLink::Close();
}

// The bytes still on their way out leave at the rate they were written at; the wait is
// bounded by their line time, so that a line that does not take them cannot hold up Close.
void CommPort::RestoreSettings() {
    int queued = 0;
    if (ioctl(fd_, TIOCOUTQ, &queued) == 0 && queued > 0) {
        const std::uint32_t rate = speed_ != 0 ? speed_ : 1200;
        const std::uint32_t deadline =
            Ticks() + kDrainSlackMs + static_cast<std::uint32_t>(queued * 10ull * 1000 / rate);
        while (ioctl(fd_, TIOCOUTQ, &queued) == 0 && queued > 0 &&
               !TicksReached(Ticks(), deadline)) {
            WaitUntil(Ticks() + 2);
        }
    }
    RetryOnInterrupt([&] { return tcsetattr(fd_, TCSANOW, &original_); });
}

void CommPort::MarkLost() {
    if (deviceLost_) {
        return;
    }
    deviceLost_ = true;
    openError_ = OpenErrorOf(ENODEV, devices_->Device(static_cast<std::uint16_t>(port)));
}

bool CommPort::DeviceLost() {
    if (!IsOpen()) {
        return false;
    }
    if (!deviceLost_) {
        // A hang-up with nothing left to read: the adapter was pulled, or the far end of a
        // pseudo-terminal closed.
        pollfd watch{fd_, POLLIN, 0};
        int queued = 0;
        if (::poll(&watch, 1, 0) == 1 && (watch.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 &&
            pending_.empty() && (ioctl(fd_, FIONREAD, &queued) != 0 || queued == 0)) {
            MarkLost();
        }
    }
    return deviceLost_;
}

LinkStatus CommPort::Configure(const char* settings, std::uint32_t) {
    if (!IsOpen()) {
        return kLinkFailed;
    }
    termios tio{};
    if (tcgetattr(fd_, &tio) != 0) {
        Close();
        return kLinkFailed;
    }
    LineSettings line = SettingsOf(tio);
    speed_t rate{};
    if (!ResolveSettings(settings, static_cast<std::uint16_t>(port), line) ||
        !TerminalRate(line.baud, rate)) {
        return kLinkFailed;  // a text not understood leaves the port as it was
    }
    MakeRaw(tio, line);
    cfsetispeed(&tio, rate);
    cfsetospeed(&tio, rate);
    // TCSADRAIN: bytes already written still leave at the old rate, which the logger is
    // listening at until it has switched too.
    termios applied{};
    if (RetryOnInterrupt([&] { return tcsetattr(fd_, TCSADRAIN, &tio); }) != 0 ||
        tcgetattr(fd_, &applied) != 0 || cfgetospeed(&applied) != rate) {
        Close();
        return kLinkFailed;
    }
    speed_ = line.baud;
    return kLinkOk;
}

int CommPort::Purge() {
    if (!IsOpen()) {
        return 0;
    }
    pending_.clear();
    expected_ = 0;
    return tcflush(fd_, TCIOFLUSH) == 0 ? 1 : 0;
}

std::uint32_t CommPort::Ticks() {
    return ProcessTicks();
}

bool CommPort::TakeFromDriver(std::uint32_t count) {
    std::array<std::uint8_t, 512> chunk{};
    // Whatever has arrived is taken, not just what this Read needs: the protocol reads byte
    // by byte, and a block then costs one system call instead of one per byte.
    while (pending_.size() < count) {
        const ssize_t got = ::read(fd_, chunk.data(), chunk.size());
        if (got > 0) {
            pending_.insert(pending_.end(), chunk.begin(), chunk.begin() + got);
            continue;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // Raw mode with no minimum: nothing more has arrived yet.
        if (got == 0 || errno == EAGAIN || errno == EWOULDBLOCK) {
            return true;
        }
        MarkLost();
        return false;
    }
    return true;
}

CommPort::DeviceWait CommPort::WaitForDevice(short events, std::uint32_t deadline) {
    for (;;) {
        const std::uint32_t now = Ticks();
        if (TicksReached(now, deadline)) {
            return DeviceWait::kTimedOut;
        }
        pollfd watch{fd_, events, 0};
        const int ready = ::poll(&watch, 1, static_cast<int>(deadline - now));
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            MarkLost();
            return DeviceWait::kGone;
        }
        if (ready == 0) {
            continue;  // the deadline is checked against Ticks above
        }
        // Bytes that arrived before a hang-up are still delivered; the next poll reports
        // the hang-up alone.
        if ((watch.revents & events) != 0) {
            return DeviceWait::kReady;
        }
        MarkLost();  // POLLHUP, POLLERR or POLLNVAL
        return DeviceWait::kGone;
    }
}

LinkStatus CommPort::Read(std::uint32_t& count, std::uint8_t* buffer) {
    const std::uint32_t wanted = count;
    const auto fail = [&] {
        count = 0;
        return kLinkFailed;
    };
    if (!IsOpen() || (buffer == nullptr && wanted > 0)) {
        return fail();
    }
    if (!deviceLost_ && !TakeFromDriver(wanted)) {
        return fail();
    }
    if (pending_.size() < wanted) {
        if (deviceLost_) {
            return fail();
        }
        // A time-out of 0 (or below) gives up at once.
        const std::uint32_t deadline = Ticks() + static_cast<std::uint32_t>(timeoutMs);
        while (pending_.size() < wanted) {
            const std::size_t before = pending_.size();
            if (WaitForDevice(POLLIN, deadline) != DeviceWait::kReady) {
                return fail();
            }
            GatherExpected(deadline);
            if (!TakeFromDriver(wanted)) {
                return fail();
            }
            if (pending_.size() == before) {
                // Readable yet nothing to read: a hung-up terminal reads as end of file.
                MarkLost();
                return fail();
            }
        }
    }
    std::copy_n(pending_.begin(), wanted, buffer);
    pending_.erase(pending_.begin(), pending_.begin() + wanted);
    expected_ = expected_ > wanted ? expected_ - wanted : 0;
    return kLinkOk;
}

// The logger sends a block back to back once it has started, so when its first byte is here
// the rest follows at the line rate: waking for each of them would cost a poll and a read per
// byte (at 57600 baud, one every 174 us). Sleeping for their line time takes them in one go
// and changes nothing about when the last of them is read.
void CommPort::GatherExpected(std::uint32_t deadline) {
    int queued = 0;
    if (expected_ <= 1 || ioctl(fd_, FIONREAD, &queued) != 0) {
        return;
    }
    const std::uint64_t have = pending_.size() + static_cast<std::uint64_t>(std::max(queued, 0));
    if (have + 1 >= expected_) {
        return;
    }
    const std::uint32_t rate = speed_ != 0 ? speed_ : 1200;
    std::uint64_t sleepUs = (expected_ - have - 1) * 10ull * 1000000ull / rate;
    const std::uint32_t now = Ticks();
    if (TicksReached(now, deadline)) {
        return;
    }
    sleepUs = std::min<std::uint64_t>(sleepUs, std::uint64_t{deadline - now} * 1000);
    timespec pause{static_cast<time_t>(sleepUs / 1000000),
                   static_cast<long>(sleepUs % 1000000) * 1000};
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &pause, &pause) == EINTR) {
    }
}

std::uint32_t CommPort::BytesAvailable() {
    if (!IsOpen()) {
        return 0;
    }
    const auto buffered = static_cast<std::uint32_t>(pending_.size());
    int queued = 0;
    if (deviceLost_) {
        return buffered;
    }
    if (ioctl(fd_, FIONREAD, &queued) != 0) {
        if (DeviceGone(errno)) {
            MarkLost();
        }
        return buffered;
    }
    return buffered + static_cast<std::uint32_t>(std::max(queued, 0));
}

LinkStatus CommPort::Write(std::uint32_t count, const std::uint8_t* buffer) {
    if (!IsOpen() || deviceLost_ || (buffer == nullptr && count > 0)) {
        return kLinkFailed;
    }
    // Ten bits per byte at the line rate, plus slack for a driver slow to make room.
    const std::uint32_t rate = speed_ != 0 ? speed_ : 1200;
    const std::uint64_t lineMs = static_cast<std::uint64_t>(count) * 10 * 1000 / rate;
    const std::uint32_t deadline = Ticks() + kWriteSlackMs + static_cast<std::uint32_t>(lineMs);
    std::uint32_t written = 0;
    while (written < count) {
        const ssize_t put = ::write(fd_, buffer + written, count - written);
        if (put > 0) {
            written += static_cast<std::uint32_t>(put);
            continue;
        }
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put == 0 || errno == EAGAIN || errno == EWOULDBLOCK) {
            if (WaitForDevice(POLLOUT, deadline) != DeviceWait::kReady) {
                return kLinkFailed;
            }
            continue;
        }
        if (DeviceGone(errno)) {
            MarkLost();
        }
        return kLinkFailed;
    }
    return kLinkOk;
}

void CommPort::SendBreak(std::uint32_t ms) {
    if (!IsOpen()) {
        return;
    }
    ioctl(fd_, TIOCSBRK);
    if (ms != 0) {
        Delay(ms);
        ioctl(fd_, TIOCCBRK);
    }
}

int CommPort::ClearBreak() {
    if (!IsOpen()) {
        return 0;
    }
    return ioctl(fd_, TIOCCBRK) == 0 ? 1 : 0;
}

PortOpenError CheckDeviceOpens(const std::string& device) {
    PortOpenError failure;
    const int fd = OpenLocked(device, failure);
    if (fd < 0) {
        return failure;
    }
    ::close(fd);
    PortOpenError ready;
    ready.device = device;
    return ready;
}

}  // namespace vs
