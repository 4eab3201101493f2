// Which device each port number opens. Numbers 1 to 9 name the on-board serial ports by
// default (/dev/ttyS0 for 1 up to /dev/ttyS8 for 9) and can be pointed elsewhere; any other
// device path, such as a USB adapter, /dev/serial/by-id/... or a pseudo-terminal, is opened
// by registering it under a number of 10 or above first. A port factory owns one directory
// and shares it with the ports it makes. Thread-safe.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>

namespace vs {

inline constexpr std::uint16_t kMaxPortNumber = 99;

class PortDirectory {
public:
    PortDirectory();
    PortDirectory(const PortDirectory&) = delete;
    PortDirectory& operator=(const PortDirectory&) = delete;

    // Numbers 1 to 9 have defaults; others are empty until set. 0 names no device.
    void SetDevice(std::uint16_t port, const std::string& path);
    std::string Device(std::uint16_t port) const;
    // The number `path` already has, or a free one of 10 or above that it gets now; 0 for an
    // empty path or when every number is taken.
    std::uint16_t Register(const std::string& path);

private:
    mutable std::mutex mutex_;
    std::array<std::string, kMaxPortNumber + 1> devices_;
};

}  // namespace vs
