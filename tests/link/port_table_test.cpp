// Port numbers to device paths, and the words for a port that did not open.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "link/comm_port.h"

namespace vs {
namespace {

// Checks the port table reached through free functions, with no directory object to create afresh.
// What one test registers or repoints therefore remains for later tests in the same process, so
// the tests avoid relying on exact new numbers and put back what they change. The last test checks
// the words DescribeOpenError gives for each kind of failure.
TEST(PortTableTest, NumbersOneToNineAreTheOnBoardPorts) {
    EXPECT_EQ(PortDevice(1), "/dev/ttyS0");
    EXPECT_EQ(PortDevice(9), "/dev/ttyS8");
    EXPECT_EQ(PortDevice(0), "");
    EXPECT_EQ(PortDevice(kMaxPortNumber + 1), "");
}

TEST(PortTableTest, ADevicePathIsRegisteredOnce) {
    const std::uint16_t port = RegisterPortDevice("/dev/serial/by-id/usb-test-adapter");
    // Only the range is checked, because an earlier registration in the process may already have
    // taken 10.
    EXPECT_GE(port, 10);
    EXPECT_LE(port, kMaxPortNumber);
    EXPECT_EQ(PortDevice(port), "/dev/serial/by-id/usb-test-adapter");
    EXPECT_EQ(RegisterPortDevice("/dev/serial/by-id/usb-test-adapter"), port);
    EXPECT_NE(RegisterPortDevice("/dev/serial/by-id/another-adapter"), port);
    // This holds only while port 3 still has its on-board device; a test that repoints it must
    // restore it.
    EXPECT_EQ(RegisterPortDevice("/dev/ttyS2"), 3);  // already known by its number
    EXPECT_EQ(RegisterPortDevice(""), 0);
}

TEST(PortTableTest, APortCanBePointedElsewhere) {
    // The old path is kept so that port 4 can be restored below. The check in between is an
    // EXPECT, which does not end the test on failure, so the restoring call still runs.
    const std::string before = PortDevice(4);
    SetPortDevice(4, "/dev/ttyUSB0");
    EXPECT_EQ(PortDevice(4), "/dev/ttyUSB0");
    SetPortDevice(4, before);
}

TEST(OpenErrorTest, DescriptionsSayWhatWentWrongAndWhatToDo) {
    // The first field selects the kind of message, while the path and group are woven into the
    // text.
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
        const std::string text = DescribeOpenError(c.error);
        for (const std::string& mention : c.mentions) {
            EXPECT_NE(text.find(mention), std::string::npos) << text << "\nlacks: " << mention;
        }
    }
}

}  // namespace
}  // namespace vs
