// What the logger protocol holds: a SerialLink that is a port, opened by number, whose line
// speed can be switched. The termios port, the simulated line and the metered wrapper are its
// back ends; the protocol knows none of them, only this interface and a factory.
#pragma once

#include <functional>
#include <memory>

#include "link/serial_link.h"

namespace vs {

class PortLink : public SerialLink {
public:
    // 1200, 2400, 4800, 9600, 19200, 38400 or 57600 baud, 8N1, through Configure; any other
    // rate is refused without touching the line. The last three arguments are not used.
    virtual LinkStatus SetSpeed(std::uint32_t baud, int dataBits, int parity, int stopBits);
    // The rate in force (0 when closed).
    virtual std::uint32_t Speed() const { return speed_; }

protected:
    std::uint32_t speed_ = 0;
};

// How the protocol objects get their ports: the termios port by default; tests and the
// fuzzers pass a factory of simulated links, the front ends may wrap either.
using PortFactory = std::function<std::unique_ptr<PortLink>()>;
PortFactory DefaultPortFactory();

}  // namespace vs
