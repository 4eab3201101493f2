// The serial port list over a made-up /sys and /dev: what a USB adapter, a built-in port, a
// phantom 8250 port and a virtual console look like to the kernel.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli_harness.h"
#include "link/serial_ports.h"

namespace vs::test {
namespace {

namespace fs = std::filesystem;

// Builds a sysfs and a /dev tree under one temporary directory, so that the port list can be
// pointed at them through SysRoot and DevRoot. Tests add ttys with AddTty and extra attributes or
// links with Write and the path helpers.
class FakeSystem {
public:
    FakeSystem() {
        fs::create_directories(Sys("devices/virtual/tty/tty0"));
        fs::create_directories(Sys("class/tty"));
        fs::create_directories(Dev("serial/by-id"));
    }

    // `path` must be relative: joining an absolute one would drop the temporary directory and lead
    // to the real system.
    fs::path Sys(const std::string& path) const { return dir_.Path() / "sys" / path; }
    fs::path Dev(const std::string& path) const { return dir_.Path() / "dev" / path; }

    // A tty of the class list whose device directory is `device` (relative to sys/devices),
    // bound to `driver`; `type` is the serial-core port type, if the driver has one.
    void AddTty(const std::string& name, const std::string& device, const std::string& driver,
                const std::string& type = "", bool node = true) {
        const fs::path deviceDir = Sys("devices/" + device);
        fs::create_directories(deviceDir);
        fs::create_directories(Sys("bus/drivers/" + driver));
        // Creating a link that already exists throws, so each device directory can be added only
        // once.
        fs::create_directory_symlink(Sys("bus/drivers/" + driver), deviceDir / "driver");
        const fs::path ttyDir = Sys("devices/" + device + "/tty/" + name);
        fs::create_directories(ttyDir);
        // The tty directory lies below its device and links back to it; this `device` link is what
        // leads from a class entry to the driver.
        fs::create_directory_symlink(deviceDir, ttyDir / "device");
        // Without a type no file is written at all, which differs from a type of "0".
        if (!type.empty())
            Write(ttyDir / "type", type + "\n");
        fs::create_directory_symlink(ttyDir, Sys("class/tty/" + name));
        // An empty ordinary file stands in for the device node.
        if (node)
            Write(Dev(name), "");
    }

    static void Write(const fs::path& path, const std::string& text) {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // anything reads it. The parent directory must exist already.
        std::ofstream(path) << text;
    }

    std::string SysRoot() const { return (dir_.Path() / "sys").string(); }
    std::string DevRoot() const { return (dir_.Path() / "dev").string(); }

private:
    TempDir dir_;
};

TEST(SerialPorts, ListsRealPortsWithTheirStableNameDriverAndUsbIdentity) {
    FakeSystem system;
    const std::string usb = "pci0000:00/0000:00:14.0/usb1/1-2";
    fs::create_directories(system.Sys("devices/" + usb));
    FakeSystem::Write(system.Sys("devices/" + usb + "/idVendor"), "0403\n");
    FakeSystem::Write(system.Sys("devices/" + usb + "/idProduct"), "6001\n");
    FakeSystem::Write(system.Sys("devices/" + usb + "/manufacturer"), "FTDI\n");
    FakeSystem::Write(system.Sys("devices/" + usb + "/product"), "FT232R USB UART\n");
    // The tty's device sits two levels below the directory with idVendor and idProduct, so the USB
    // identity is found only by climbing up from it.
    system.AddTty("ttyUSB0", usb + "/1-2:1.0/ttyUSB0", "ftdi_sio");
    // A serial-core port of Linux 6.5 and later: the tty's device is a "port" of the
    // serial-base bus below a "ctrl", below the PnP device that has the real driver.
    system.AddTty("ttyS0", "pnp0/00:00/00:00:0/00:00:0.0", "port", "4");
    fs::create_directories(system.Sys("bus/serial-base"));
    fs::create_directories(system.Sys("bus/drivers/serial"));
    // Both lower levels are marked as serial-base, while AddTty has bound the lowest to a driver
    // named "port". The name expected below is "serial", which is linked only at the PnP device
    // above them.
    for (const char* level : {"pnp0/00:00/00:00:0/00:00:0.0", "pnp0/00:00/00:00:0"}) {
        fs::create_directory_symlink(system.Sys("bus/serial-base"),
                                     system.Sys(std::string("devices/") + level + "/subsystem"));
    }
    fs::create_directory_symlink(system.Sys("bus/drivers/serial"),
                                 system.Sys("devices/pnp0/00:00/driver"));
    // Same driver name as ttyS1 below, but type 4 instead of 0: this one has to be listed, that
    // one left out.
    system.AddTty("ttyS10", "platform/serial8250.10", "serial8250", "4");
    system.AddTty("ttyS1", "platform/serial8250", "serial8250", "0");  // no UART behind it
    // Present in sysfs but without a node in /dev, so it must not be listed.
    system.AddTty("ttyACM0", "pci0000:00/acm", "cdc_acm", "", /*node=*/false);
    fs::create_directory_symlink(system.Sys("devices/virtual/tty/tty0"),
                                 system.Sys("class/tty/tty0"));  // no device: a console
    // The target is relative to serial/by-id, so two steps up reach the made-up /dev.
    fs::create_symlink("../../ttyUSB0",
                       system.Dev("serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"));
    // A dangling link: no ttyUSB7 exists, and the link must not add a port.
    fs::create_symlink("../../ttyUSB7", system.Dev("serial/by-id/usb-gone-if00-port0"));

    const auto ports = vs::ListSerialPorts(system.SysRoot(), system.DevRoot());
    // Six class entries go in and three come out: ttyS1, ttyACM0 and tty0 drop away. A wrong count
    // stops the test here, before the indexing below.
    ASSERT_EQ(ports.size(), 3u);
    EXPECT_EQ(ports[0].device, system.Dev("ttyS0").string());
    EXPECT_EQ(ports[1].device, system.Dev("ttyS10").string());
    const auto& adapter = ports[2];
    EXPECT_EQ(adapter.device, system.Dev("ttyUSB0").string());
    EXPECT_EQ(adapter.byId,
              system.Dev("serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0").string());
    EXPECT_EQ(adapter.driver, "ftdi_sio");
    EXPECT_TRUE(adapter.usb);
    // The attribute files end in a newline, which must be gone from the values.
    EXPECT_EQ(adapter.vendorId, "0403");
    EXPECT_EQ(adapter.productId, "6001");
    EXPECT_EQ(adapter.manufacturer, "FTDI");
    EXPECT_EQ(adapter.product, "FT232R USB UART");
    EXPECT_TRUE(adapter.accessible);
    EXPECT_EQ(ports[0].driver, "serial");
    EXPECT_EQ(ports[1].driver, "serial8250");
    EXPECT_FALSE(ports[0].usb);
    EXPECT_EQ(ports[0].byId, "");
}

// Runs against the machine's real ports, so it checks only the shape of the answer and accepts an
// empty list.
TEST(SerialPorts, TheCommandAnswersOnEveryMachine) {
    if (!HaveExecutable("vaultscan"))
        GTEST_SKIP() << "vaultscan is not built";
    const Outcome json = RunTool({"ports", "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    const auto list = nlohmann::json::parse(json.out);
    ASSERT_TRUE(list.is_array());
    for (const auto& port : list) {
        for (const char* key : {"device", "by_id", "driver", "usb", "accessible"}) {
            EXPECT_TRUE(port.contains(key)) << key;
        }
    }
    const Outcome text = RunTool({"ports"});
    EXPECT_EQ(text.status, 0);
    // With no ports, standard output stays empty and the notice goes to standard error, still with
    // status 0.
    EXPECT_EQ(list.empty(), text.out.empty());
    if (list.empty()) {
        EXPECT_NE(text.err.find("no serial ports"), std::string::npos);
    }
}

}  // namespace
}  // namespace vs::test
