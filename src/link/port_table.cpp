// The process-wide table from port numbers to device paths. Numbers 1 to 9 keep the meaning
// the port box gives them (the first to ninth on-board serial port); a USB adapter or any
// other device is reached by registering its path under a number of 10 or above.
#include <array>
#include <mutex>

#include "link/port_table.h"

namespace vs {

namespace {

constexpr std::uint16_t kFirstRegisteredPort = 10;

struct PortTable {
    std::mutex mutex;
    std::array<std::string, kMaxPortNumber + 1> devices;

    PortTable() {
        for (std::uint16_t port = 1; port < kFirstRegisteredPort; ++port) {
            devices[port] = "/dev/ttyS" + std::to_string(port - 1);
        }
    }
};

PortTable& Table() {
    static PortTable table;
    return table;
}

}  // namespace

void SetPortDevice(std::uint16_t port, const std::string& path) {
    if (port == 0 || port > kMaxPortNumber) {
        return;
    }
    PortTable& table = Table();
    std::lock_guard lock(table.mutex);
    table.devices[port] = path;
}

std::string PortDevice(std::uint16_t port) {
    if (port == 0 || port > kMaxPortNumber) {
        return {};
    }
    PortTable& table = Table();
    std::lock_guard lock(table.mutex);
    return table.devices[port];
}

// Returns 0, a number that names no device, when every number is taken.
std::uint16_t RegisterPortDevice(const std::string& path) {
    if (path.empty()) {
        return 0;
    }
    PortTable& table = Table();
    std::lock_guard lock(table.mutex);
    for (std::uint16_t port = 1; port <= kMaxPortNumber; ++port) {
        if (table.devices[port] == path) {
            return port;
        }
    }
    for (std::uint16_t port = kFirstRegisteredPort; port <= kMaxPortNumber; ++port) {
        if (table.devices[port].empty()) {
            table.devices[port] = path;
            return port;
        }
    }
    return 0;
}

}  // namespace vs
