// Why the last Open of a port number failed, kept per number until the next Open of that
// number, in a form the user interfaces turn into words.
#pragma once

#include <cstdint>
#include <string>

namespace vs {

enum class OpenFailure { kNone, kNoSuchDevice, kPermissionDenied, kInUse, kNotSerial, kOther };
struct PortOpenError {
    OpenFailure failure = OpenFailure::kNone;
    int error = 0;           // errno
    std::string device;      // the path that was tried
    std::string ownerGroup;  // group owning the device, for the permission hint
};
// The failure an errno of opening `device` stands for, with the owner group for a refused
// permission.
PortOpenError OpenErrorOf(int error, const std::string& device);

PortOpenError LastOpenError(std::uint16_t port);
// Records the outcome of an Open of `port` (kNone after a success); the links call it.
void SetLastOpenError(std::uint16_t port, const PortOpenError& error);
// The group a user must join to open the device of a refused permission: the device's own,
// or the usual serial group when root alone owns it.
std::string GroupToJoin(const PortOpenError& error);
// "permission denied: /dev/ttyUSB0 belongs to group dialout; add yourself with ..." etc.
std::string DescribeOpenError(const PortOpenError& error);

}  // namespace vs
