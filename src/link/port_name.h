// How a person names a port, on the command line or in the port box: "COM1" to "COM9" or 1 to
// 9 name the port table's devices (the serial ports ttyS0 to ttyS8 unless set otherwise);
// anything else is a device path, such as /dev/ttyUSB0 or a /dev/serial/by-id name, which gets
// a port number of its own.
#pragma once

#include <cstdint>
#include <string>

namespace vs {

struct ResolvedPort {
    std::uint16_t number = 0;  // the port number a run opens
    std::string device;        // the device behind it
};

// False, with `error` set, for a text that is neither a port name nor a usable path.
bool ResolvePortName(const std::string& text, ResolvedPort& port, std::string& error);

}  // namespace vs
