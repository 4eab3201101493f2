#include "link/serial_ports.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>

namespace vs {

namespace fs = std::filesystem;

namespace {

std::string ReadAttribute(const fs::path& file) {
    std::ifstream in(file);
    std::string value;
    std::getline(in, value);
    while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back()))) {
        value.pop_back();
    }
    return value;
}

fs::path Canonical(const fs::path& path) {
    std::error_code error;
    fs::path resolved = fs::canonical(path, error);
    return error ? path.lexically_normal() : resolved;
}

// Serial-core ports without a UART behind them (the 8250 driver registers ttyS0 to ttyS31
// whether or not the machine has them) report port type 0.
bool IsPhantomPort(const fs::path& ttyClass) {
    const fs::path type = ttyClass / "type";
    std::error_code error;
    return fs::exists(type, error) && ReadAttribute(type) == "0";
}

// Since Linux 6.5 a serial-core tty hangs below "port" and "ctrl" devices of the serial-base
// bus; the driver a user knows (serial8250, a PnP "serial") is that of the hardware above
// them.
fs::path HardwareDevice(const fs::path& device) {
    fs::path dir = Canonical(device);
    std::error_code error;
    while (dir.has_parent_path() && dir != dir.parent_path() &&
           fs::exists(dir / "subsystem", error) &&
           Canonical(dir / "subsystem").filename() == "serial-base") {
        dir = dir.parent_path();
    }
    return dir;
}

// The USB device is the first ancestor of the tty's device that has a vendor id.
void FillUsb(const fs::path& deviceDir, const fs::path& sysRoot, SerialPortInfo& info) {
    const fs::path root = Canonical(sysRoot);
    std::error_code error;
    for (fs::path dir = Canonical(deviceDir);
         !dir.empty() && dir != root && dir != dir.parent_path(); dir = dir.parent_path()) {
        if (fs::exists(dir / "idVendor", error)) {
            info.usb = true;
            info.vendorId = ReadAttribute(dir / "idVendor");
            info.productId = ReadAttribute(dir / "idProduct");
            info.manufacturer = ReadAttribute(dir / "manufacturer");
            info.product = ReadAttribute(dir / "product");
            info.serialNumber = ReadAttribute(dir / "serial");
            return;
        }
    }
}

void FillAccess(SerialPortInfo& info) {
    info.accessible = ::access(info.device.c_str(), R_OK | W_OK) == 0;
    info.accessError = info.accessible ? 0 : errno;
    struct stat status {};
    if (::stat(info.device.c_str(), &status) == 0) {
        if (const group* owner = ::getgrgid(status.st_gid))
            info.group = owner->gr_name;
    }
}

// ttyS2 before ttyS10: names compare by their letters, then by their number.
bool DeviceOrder(const SerialPortInfo& a, const SerialPortInfo& b) {
    const auto split = [](const std::string& name) {
        std::size_t digits = name.size();
        while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1])))
            --digits;
        const std::string number = name.substr(digits);
        return std::make_pair(name.substr(0, digits),
                              number.empty() ? -1L : std::stol(number.substr(0, 9)));
    };
    return split(a.device) < split(b.device);
}

}  // namespace

std::vector<SerialPortInfo> ListSerialPorts(const std::string& sysRoot,
                                            const std::string& devRoot) {
    std::error_code error;
    // udev's stable names, by the device they point to.
    std::map<std::string, std::string> byId;
    const fs::path byIdDir = fs::path(devRoot) / "serial" / "by-id";
    for (const auto& entry : fs::directory_iterator(byIdDir, error)) {
        if (!fs::exists(entry.path(), error))
            continue;  // a link left behind by an unplug
        byId.emplace(Canonical(entry.path()).string(), entry.path().string());
    }

    std::vector<SerialPortInfo> ports;
    std::map<std::string, bool> listed;
    for (const auto& entry : fs::directory_iterator(fs::path(sysRoot) / "class" / "tty", error)) {
        const fs::path ttyClass = entry.path();
        if (!fs::exists(ttyClass / "device", error) || IsPhantomPort(ttyClass))
            continue;
        SerialPortInfo info;
        info.device = (fs::path(devRoot) / ttyClass.filename()).string();
        if (!fs::exists(info.device, error))
            continue;
        const fs::path driver = HardwareDevice(ttyClass / "device") / "driver";
        if (fs::exists(driver, error))
            info.driver = Canonical(driver).filename().string();
        FillUsb(ttyClass / "device", sysRoot, info);
        const std::string target = Canonical(info.device).string();
        if (auto found = byId.find(target); found != byId.end())
            info.byId = found->second;
        listed[target] = true;
        FillAccess(info);
        ports.push_back(std::move(info));
    }
    // A by-id link whose device the kernel's class list did not show is still a port.
    for (const auto& [target, link] : byId) {
        if (listed.contains(target))
            continue;
        SerialPortInfo info;
        info.device = target;
        info.byId = link;
        FillAccess(info);
        ports.push_back(std::move(info));
    }
    std::sort(ports.begin(), ports.end(), DeviceOrder);
    return ports;
}

}  // namespace vs
