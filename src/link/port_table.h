// The process-wide table from port numbers to device paths. Numbers 1 to 9 name devices by
// default (/dev/ttyS0 for 1 up to /dev/ttyS8 for 9); any other device path, such as a USB
// adapter, /dev/serial/by-id/... or a pseudo-terminal, is opened by registering it under a
// number first. Thread-safe.
#pragma once

#include <cstdint>
#include <string>

namespace vs {

inline constexpr std::uint16_t kMaxPortNumber = 99;

// Numbers 1 to 9 have defaults; others are empty until set.
void SetPortDevice(std::uint16_t port, const std::string& path);
std::string PortDevice(std::uint16_t port);
// Registers `path` under a free number of 10 or above (or finds its number) and returns it.
std::uint16_t RegisterPortDevice(const std::string& path);

}  // namespace vs
