// The serial devices of this machine, as the kernel lists them: every tty in
// /sys/class/tty that has a device behind it, with the stable /dev/serial/by-id name udev
// gives USB adapters, the driver, the USB vendor and product, and whether this user may open
// it.
#pragma once

#include <string>
#include <vector>

namespace vs {

struct SerialPortInfo {
    std::string device;  // /dev/ttyUSB0
    std::string byId;    // /dev/serial/by-id/usb-..., empty when there is none
    std::string driver;  // ftdi_sio, cp210x, serial8250...
    bool usb = false;
    std::string vendorId;  // "0403"
    std::string productId;
    std::string manufacturer;
    std::string product;
    std::string serialNumber;
    bool accessible = false;  // the user may open it for reading and writing
    int accessError = 0;      // errno of the access check
    std::string group;        // group owning the device node
};

// `sysRoot` and `devRoot` are "/sys" and "/dev" on a running system.
std::vector<SerialPortInfo> ListSerialPorts(const std::string& sysRoot = "/sys",
                                            const std::string& devRoot = "/dev");

}  // namespace vs
