// How a person names a port, on the command line or in the port box: "COM1" to "COM9" or 1 to
// 9 name the devices of the directory's first nine numbers (the serial ports ttyS0 to ttyS8
// unless set otherwise); anything else is a device path, such as /dev/ttyUSB0 or a
// /dev/serial/by-id name, which gets a port number of its own.
#pragma once

#include <cstdint>
#include <string>

#include "link/port_factory.h"

namespace vs {

// A named port, ready for a run: the factory whose ports open it, and its number there.
struct ResolvedPort {
    PortFactory ports;         // termios ports unless set before resolving
    std::uint16_t number = 0;  // the port number a run opens
    std::string device;        // the device behind it
};

// Looks `text` up in the directory of `port.ports`, where a device path is registered. False,
// with `error` set, for a text that is neither a port name nor a usable path.
bool ResolvePortName(const std::string& text, ResolvedPort& port, std::string& error);

}  // namespace vs
