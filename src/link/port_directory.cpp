// Numbers 1 to 9 keep the meaning the port box gives them (the first to ninth on-board
// serial port); a USB adapter or any other device is reached by registering its path under a
// number of 10 or above.
#include "link/port_directory.h"

namespace vs {

namespace {

constexpr std::uint16_t kFirstRegisteredPort = 10;

bool Numbered(std::uint16_t port) {
    return port != 0 && port <= kMaxPortNumber;
}

}  // namespace

PortDirectory::PortDirectory() {
    for (std::uint16_t port = 1; port < kFirstRegisteredPort; ++port) {
        devices_[port] = "/dev/ttyS" + std::to_string(port - 1);
    }
}

void PortDirectory::SetDevice(std::uint16_t port, const std::string& path) {
    if (!Numbered(port)) {
        return;
    }
    std::lock_guard lock(mutex_);
    devices_[port] = path;
}

std::string PortDirectory::Device(std::uint16_t port) const {
    if (!Numbered(port)) {
        return {};
    }
    std::lock_guard lock(mutex_);
    return devices_[port];
}

std::uint16_t PortDirectory::Register(const std::string& path) {
    if (path.empty()) {
        return 0;
    }
    std::lock_guard lock(mutex_);
    for (std::uint16_t port = 1; port <= kMaxPortNumber; ++port) {
        if (devices_[port] == path) {
            return port;
        }
    }
    for (std::uint16_t port = kFirstRegisteredPort; port <= kMaxPortNumber; ++port) {
        if (devices_[port].empty()) {
            devices_[port] = path;
            return port;
        }
    }
    return 0;
}

}  // namespace vs
