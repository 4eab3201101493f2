// The PORT of `vaultscan get`: "COM1" to "COM9" or 1 to 9 name the port table's devices (the
// serial ports ttyS0 to ttyS8 unless set otherwise); anything else is a device path, such as
// /dev/ttyUSB0 or a /dev/serial/by-id name, which gets a port number of its own.
#pragma once

#include <cstdint>
#include <string>

namespace vs::cli {

struct PortChoice {
    std::uint16_t number = 0;  // the port number the run opens
    std::string device;        // the device behind it
};

// False, with `error` set, for a text that is neither a port name nor a usable path.
bool ParsePortArgument(const std::string& text, PortChoice& choice, std::string& error);

}  // namespace vs::cli
