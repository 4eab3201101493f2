// Why a port did not open, and the words for it. Most failures on Linux are a missing adapter or a
// user outside the group that owns the serial devices, so those messages say what to do about it.
#include <grp.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "link/open_error.h"

namespace vs {

namespace {

std::string OwnerGroup(const std::string& device) {
    struct stat info {};
    if (stat(device.c_str(), &info) != 0) {
        return {};
    }
    std::array<char, 4096> buffer{};
    group entry{};
    group* found = nullptr;
    if (getgrgid_r(info.st_gid, &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr) {
        return {};
    }
    return found->gr_name;
}

OpenFailure FailureOfOpen(int error) {
    switch (error) {
        case ENOENT:
        case ENODEV:
        case ENXIO:
        case ENOTDIR:
        case EIO:  // an on-board port name with no UART behind it
            return OpenFailure::kNoSuchDevice;
        case EACCES:
        case EPERM:
            return OpenFailure::kPermissionDenied;
        case EBUSY:
        case EWOULDBLOCK:
            return OpenFailure::kInUse;
        case ENOTTY:
        case EINVAL:
        case EISDIR:
            return OpenFailure::kNotSerial;
        default:
            return OpenFailure::kOther;
    }
}

// The group most distributions give the serial devices.
constexpr const char* kUsualSerialGroup = "dialout";

}  // namespace

PortOpenError OpenErrorOf(int error, const std::string& device) {
    PortOpenError failure;
    failure.device = device;
    failure.error = error;
    failure.failure = FailureOfOpen(error);
    if (failure.failure == OpenFailure::kPermissionDenied) {
        failure.ownerGroup = OwnerGroup(device);
    }
    return failure;
}

PortOpenError OwnTerminalError(const std::string& device) {
    PortOpenError failure;
    failure.device = device;
    failure.failure = OpenFailure::kOwnTerminal;
    return failure;
}

std::string GroupToJoin(const PortOpenError& error) {
    // A device owned by root alone gives no group to join; name the usual one.
    const bool namedGroup = !error.ownerGroup.empty() && error.ownerGroup != "root";
    return namedGroup ? error.ownerGroup : kUsualSerialGroup;
}

std::string DescribeOpenError(const PortOpenError& error) {
    const std::string device = error.device.empty() ? "the port" : error.device;
    switch (error.failure) {
        case OpenFailure::kNone:
            return "no error";
        case OpenFailure::kNoSuchDevice:
            if (error.device.empty()) {
                return "no such device: no device is assigned to this port number";
            }
            return "no such device: " + error.device + " (is the adapter plugged in?)";
        case OpenFailure::kPermissionDenied: {
            const bool namedGroup = GroupToJoin(error) == error.ownerGroup;
            const std::string group = GroupToJoin(error);
            std::string text = "permission denied: " + device;
            text += namedGroup
                        ? " belongs to group " + group
                        : "; you must be in the group that owns the device, usually " + group;
            text +=
                "; add yourself with \"sudo usermod -aG " + group + " $USER\", then log in again";
            return text;
        }
        case OpenFailure::kInUse:
            return device + " is in use by another program";
        case OpenFailure::kNotSerial:
            return device + " is not a serial device";
        case OpenFailure::kOwnTerminal:
            return device + " is the terminal this program runs in, not the logger's port";
        case OpenFailure::kOther:
            break;
    }
    std::string text = "cannot open " + device;
    if (error.error != 0) {
        text += ": ";
        text += std::strerror(error.error);
    }
    return text;
}

}  // namespace vs
