// The serial port on POSIX termios. It opens the device its directory gives the port number
// and keeps why an Open failed. It never opens a terminal this program runs in, and it leaves
// the device with the settings it found.
#pragma once

#include <termios.h>

#include <memory>
#include <vector>

#include "link/port_directory.h"
#include "link/port_link.h"

namespace vs {

class CommPort : public PortLink {
public:
    // Numbers open the devices of `devices`; without one, only the on-board ports 1 to 9.
    explicit CommPort(std::shared_ptr<const PortDirectory> devices = {});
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
    bool DeviceLost() override;

private:
    std::shared_ptr<const PortDirectory> devices_;
    int fd_ = -1;
    termios original_{};  // the terminal's settings before Open, which Close restores
    void RestoreSettings();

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
    // The device has gone: every wait ends at once, and LastOpenError says "no such device".
    void MarkLost();
    // Bytes of an announced answer that have not been read yet (ExpectBytes).
    std::uint32_t expected_ = 0;
    // Sleeps while the rest of an announced answer is on the line, at most until `deadline`.
    void GatherExpected(std::uint32_t deadline);
};

// Whether `device` can be opened as a port now, without touching its line settings: it is
// opened, checked to be a terminal and not locked by another program, and closed again.
// kNone when it can. The port box asks this before a run, never during one.
PortOpenError CheckDeviceOpens(const std::string& device);

}  // namespace vs
