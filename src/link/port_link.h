// What the logger protocol holds: a SerialLink that is a port, opened by number, whose line
// speed can be switched, and which keeps why its last Open failed. The termios port and the
// simulated line are its back ends; the protocol knows neither, only this interface and the
// factory that makes them (port_factory.h).
#pragma once

#include "link/open_error.h"
#include "link/serial_link.h"

namespace vs {

class PortLink : public SerialLink {
public:
    // 1200, 2400, 4800, 9600, 19200, 38400 or 57600 baud, 8N1, through Configure; any other
    // rate is refused without touching the line. The last three arguments are not used.
    virtual LinkStatus SetSpeed(std::uint32_t baud, int dataBits, int parity, int stopBits);
    // The rate in force (0 when closed).
    virtual std::uint32_t Speed() const { return speed_; }
    // Whether the open port's device has gone (unplugged, or the far end of a line closed):
    // nothing more can pass. Cheap enough to ask between the steps of a wait.
    virtual bool DeviceLost() { return false; }
    // Why the last Open of this port failed, or why its device was lost since, for the words
    // a front end shows; kNone (with the device opened) after a successful Open, and before
    // the first.
    virtual const PortOpenError& LastOpenError() const { return openError_; }

protected:
    std::uint32_t speed_ = 0;
    PortOpenError openError_;
};

}  // namespace vs
