// The serial port on POSIX termios. Port numbers 1 to 9 name devices through a process-wide
// port table (default /dev/ttyS0 for 1 up to /dev/ttyS8 for 9); any other device path, such
// as a USB adapter, /dev/serial/by-id/... or a pseudo-terminal, is opened by registering it
// under a number first.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link/serial_link.h"

namespace vs {

inline constexpr std::uint16_t kMaxPortNumber = 99;

// Port table: number -> device path. Numbers 1 to 9 have defaults; others are empty until
// set. Thread-safe.
void SetPortDevice(std::uint16_t port, const std::string& path);
std::string PortDevice(std::uint16_t port);
// Registers `path` under a free number of 10 or above (or finds its number) and returns it.
std::uint16_t RegisterPortDevice(const std::string& path);

// Why the last Open of a port number failed, in a form the user interfaces turn into words.
enum class OpenFailure { kNone, kNoSuchDevice, kPermissionDenied, kInUse, kNotSerial, kOther };
struct PortOpenError {
    OpenFailure failure = OpenFailure::kNone;
    int error = 0;           // errno
    std::string device;      // the path that was tried
    std::string ownerGroup;  // group owning the device, for the permission hint
};
PortOpenError LastOpenError(std::uint16_t port);
// Records the outcome of an Open of `port` (kNone after a success); the links call it.
void SetLastOpenError(std::uint16_t port, const PortOpenError& error);
// "permission denied: /dev/ttyUSB0 belongs to group dialout; add yourself with ..." etc.
std::string DescribeOpenError(const PortOpenError& error);

class CommPort : public SerialLink {
public:
    CommPort() = default;
    ~CommPort() override;

    LinkStatus Open(std::uint16_t port, std::uint32_t receiveSize,
                    std::uint32_t transmitSize) override;
    LinkStatus Close() override;
    LinkStatus Configure(const char* settings, std::uint32_t unused) override;
    int Purge() override;
    std::uint32_t Ticks() override;
    LinkStatus Read(std::uint32_t& count, std::uint8_t* buffer) override;
    std::uint32_t BytesAvailable() override;
    LinkStatus Write(std::uint32_t count, const std::uint8_t* buffer) override;
    void SendBreak(std::uint32_t ms) override;
    int ClearBreak() override;
    void ExpectBytes(std::uint32_t count) override { expected_ = count; }

    // 1200, 2400, 4800, 9600, 19200, 38400 or 57600 baud, 8N1; any other rate is refused
    // without touching the line. The last three arguments are not used.
    virtual LinkStatus SetSpeed(std::uint32_t baud, int dataBits, int parity, int stopBits);
    // The rate in force (0 when closed).
    virtual std::uint32_t Speed() const { return speed_; }

protected:
    int fd_ = -1;
    std::uint32_t speed_ = 0;

private:
    // Moves what the driver holds into `pending_`, until it holds `count` bytes or the
    // driver has no more. False once the device has gone (unplugged, or the far end of a
    // pseudo-terminal closed).
    bool TakeFromDriver(std::uint32_t count);
    enum class DeviceWait { kReady, kTimedOut, kGone };
    // Polls the device for `events` (POLLIN, POLLOUT) until `deadline`, a Ticks reading.
    DeviceWait WaitForDevice(short events, std::uint32_t deadline);

    // Bytes taken from the driver for a Read that wanted more than had arrived; they are
    // the oldest received and count as waiting.
    std::vector<std::uint8_t> pending_;
    bool deviceLost_ = false;
    // Bytes of an announced answer that have not been read yet (ExpectBytes).
    std::uint32_t expected_ = 0;
    // Sleeps while the rest of an announced answer is on the line, at most until `deadline`.
    void GatherExpected(std::uint32_t deadline);
};

// How the protocol objects get their port: a real CommPort by default; tests and the fuzzers
// pass a factory of simulated links.
using PortFactory = std::function<std::unique_ptr<CommPort>()>;
PortFactory DefaultPortFactory();

}  // namespace vs
