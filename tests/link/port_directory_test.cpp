// Port numbers to device paths, the factories that own them, and the words for a port that
// did not open.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "link/port_factory.h"

namespace vs {
namespace {

// Checks how a PortDirectory maps port numbers to device paths and how factories use it. Numbers 1
// to 9 start on the on-board ports, Register hands out numbers from 10 up, and SetDevice repoints
// a number. A factory shares its directory with its copies, and its ports look their device up
// there when opened. A failed open leaves a PortOpenError, which DescribeOpenError turns into
// words.
TEST(PortDirectoryTest, NumbersOneToNineAreTheOnBoardPorts) {
    const PortDirectory devices;
    EXPECT_EQ(devices.Device(1), "/dev/ttyS0");
    EXPECT_EQ(devices.Device(9), "/dev/ttyS8");
    EXPECT_EQ(devices.Device(0), "");
    EXPECT_EQ(devices.Device(kMaxPortNumber + 1), "");
}

TEST(PortDirectoryTest, ADevicePathIsRegisteredOnce) {
    PortDirectory devices;
    const std::uint16_t port = devices.Register("/dev/serial/by-id/usb-test-adapter");
    EXPECT_EQ(port, 10);
    EXPECT_EQ(devices.Device(port), "/dev/serial/by-id/usb-test-adapter");
    EXPECT_EQ(devices.Register("/dev/serial/by-id/usb-test-adapter"), port);
    // Getting 11 shows that registering the first path again used up no number.
    EXPECT_EQ(devices.Register("/dev/serial/by-id/another-adapter"), 11);
    // On-board numbers run one ahead of the device name, so ttyS2 is port 3.
    EXPECT_EQ(devices.Register("/dev/ttyS2"), 3);  // already known by its number
    EXPECT_EQ(devices.Register(""), 0);
}

TEST(PortDirectoryTest, APortCanBePointedElsewhere) {
    PortDirectory devices;
    devices.SetDevice(4, "/dev/ttyUSB0");
    EXPECT_EQ(devices.Device(4), "/dev/ttyUSB0");
    // Register searches the current paths, including those put there by SetDevice, so it answers 4
    // and not a new 10.
    EXPECT_EQ(devices.Register("/dev/ttyUSB0"), 4);
}

TEST(PortDirectoryTest, EveryNumberTakenLeavesNoneForAnotherPath) {
    PortDirectory devices;
    // Numbers are given out in order without gaps, up to and including kMaxPortNumber.
    for (std::uint16_t port = 10; port <= kMaxPortNumber; ++port)
        ASSERT_EQ(devices.Register("/dev/pts/" + std::to_string(port)), port);
    // With the numbers used up Register returns 0, which is not a usable port, so callers have to
    // check for it.
    EXPECT_EQ(devices.Register("/dev/ttyUSB0"), 0);
    EXPECT_EQ(devices.Register("/dev/pts/42"), 42);  // a known path keeps its number
}

// Copies of a factory share one directory; factories made apart do not see each other's.
TEST(PortFactoryTest, CopiesShareTheDirectoryAndOthersDoNot) {
    const PortFactory ports;
    const PortFactory copy = ports;
    const PortFactory other;
    // The copy was made before this registration, so finding the path through it proves the
    // directory is shared and not duplicated.
    const std::uint16_t number = ports.Directory().Register("/dev/ttyUSB3");
    EXPECT_EQ(copy.Directory().Device(number), "/dev/ttyUSB3");
    EXPECT_EQ(other.Directory().Device(number), "");
}

// A port opens the device of its own factory's directory, and says so when it fails.
TEST(PortFactoryTest, APortOpensTheDeviceOfItsFactorysDirectory) {
    const PortFactory ports;
    const PortFactory other;
    // The open really goes to the system, so the path must be one that does not exist on the test
    // machine.
    ports.Directory().SetDevice(2, "/dev/vaultscan-no-such-device");
    const std::unique_ptr<PortLink> port = ports();
    EXPECT_EQ(port->Open(2, 8192, 512), kLinkFailed);
    EXPECT_EQ(port->LastOpenError().device, "/dev/vaultscan-no-such-device");
    EXPECT_EQ(other()->LastOpenError().failure, OpenFailure::kNone);  // a fresh port: nothing
}

TEST(OpenErrorTest, DescriptionsSayWhatWentWrongAndWhatToDo) {
    // When the device's group is root, the advice names dialout instead of telling the user to
    // join root.
    const struct {
        PortOpenError error;
        std::vector<std::string> mentions;
    } cases[] = {
        {{OpenFailure::kNoSuchDevice, ENOENT, "/dev/ttyUSB0", ""},
         {"no such device", "/dev/ttyUSB0"}},
        {{OpenFailure::kNoSuchDevice, ENODEV, "", ""}, {"no device is assigned"}},
        {{OpenFailure::kPermissionDenied, EACCES, "/dev/ttyUSB0", "dialout"},
         {"permission denied", "group dialout", "sudo usermod -aG dialout $USER", "log in again"}},
        {{OpenFailure::kPermissionDenied, EACCES, "/dev/ttyACM0", "uucp"},
         {"group uucp", "sudo usermod -aG uucp $USER"}},
        {{OpenFailure::kPermissionDenied, EACCES, "/dev/ttyS0", "root"},
         {"usually dialout", "sudo usermod -aG dialout $USER"}},
        {{OpenFailure::kInUse, EBUSY, "/dev/ttyUSB0", ""}, {"in use by another program"}},
        {{OpenFailure::kNotSerial, ENOTTY, "/tmp/file", ""}, {"not a serial device"}},
        {{OpenFailure::kOther, EMFILE, "/dev/ttyUSB0", ""}, {"cannot open /dev/ttyUSB0"}},
    };
    for (const auto& c : cases) {
        // Only fragments are looked for, so the wording around them may change freely.
        const std::string text = DescribeOpenError(c.error);
        for (const std::string& mention : c.mentions) {
            EXPECT_NE(text.find(mention), std::string::npos) << text << "\nlacks: " << mention;
        }
    }
}

}  // namespace
}  // namespace vs
