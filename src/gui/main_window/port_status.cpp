/*
 * Turns the result of a trial open into the words the user reads. CheckPortStatus finds the device
 * for a port number, has it opened on trial and hands the outcome to PortStatusText, which picks
 * the sentence.
 */
#include "gui/main_window/port_status.h"

#include <cstring>

#include "link/comm_port.h"

namespace vs::gui {

QString PortStatusText(const PortOpenError& outcome) {
    switch (outcome.failure) {
        case OpenFailure::kNone:
            return QStringLiteral("ready");
        case OpenFailure::kNoSuchDevice:
            return QStringLiteral("not connected — is the adapter plugged in?");
        case OpenFailure::kPermissionDenied:
            return QStringLiteral("permission denied — add yourself to the group ") +
                   QString::fromStdString(GroupToJoin(outcome));
        case OpenFailure::kInUse:
            return QStringLiteral("in use by another program");
        case OpenFailure::kNotSerial:
            return QStringLiteral("not a serial device");
        case OpenFailure::kOwnTerminal:
            return QStringLiteral("the terminal this program runs in");
        case OpenFailure::kOther:
            break;
    }
    // kOther lands here: strerror words the error number in the locale's encoding, hence
    // fromLocal8Bit.
    return QStringLiteral("cannot be opened — ") +
           QString::fromLocal8Bit(std::strerror(outcome.error));
}

QString CheckPortStatus(const PortDirectory& devices, std::uint16_t port) {
    // Port 0 is answered before the directory is asked, so no device is opened.
    if (port == 0) {
        return QStringLiteral("no port chosen");
    }
    return PortStatusText(CheckDeviceOpens(devices.Device(port)));
}

}  // namespace vs::gui
