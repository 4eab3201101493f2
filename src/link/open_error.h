// Why a port did not open, in a form the user interfaces turn into words. Each port keeps
// the failure of its own last Open (PortLink::LastOpenError).
#pragma once

#include <cstdint>
#include <string>

namespace vs {

enum class OpenFailure {
    kNone,
    kNoSuchDevice,
    kPermissionDenied,
    kInUse,
    kNotSerial,
    kOwnTerminal,  // the terminal this program runs in (own_terminal.h), never opened as a port
    kOther,
};
struct PortOpenError {
    OpenFailure failure = OpenFailure::kNone;
    int error = 0;           // errno
    std::string device;      // the path that was tried
    std::string ownerGroup;  // group owning the device, for the permission hint
};
// The failure an errno of opening `device` stands for, with the owner group for a refused
// permission.
PortOpenError OpenErrorOf(int error, const std::string& device);
// The refusal of a device that is one of this program's own terminals.
PortOpenError OwnTerminalError(const std::string& device);

// The group a user must join to open the device of a refused permission: the device's own,
// or the usual serial group when root alone owns it.
std::string GroupToJoin(const PortOpenError& error);
// "permission denied: /dev/ttyUSB0 belongs to group dialout; add yourself with ..." etc.
std::string DescribeOpenError(const PortOpenError& error);

}  // namespace vs
