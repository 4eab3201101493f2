// An archive read over a real pseudo-terminal, through the termios port, from the emulator
// executable: the same bytes and timing rules as a USB serial adapter, end to end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/comm_port.h"
#include "protocol/archive_session.h"
#include "support/built_programs.h"
#include "support/emulator_process.h"
#include "support/file_contents.h"
#include "support/temp_dir.h"

namespace vs::test {
namespace {

TEST(PseudoTerminalSession, ReadsTheCurrentArchiveAt57600WithChecksums) {
    if (!HaveExecutable("vaultscan-emulator"))
        GTEST_SKIP() << "vaultscan-emulator is not built";

    const TempDir dump;
    const Emulator emulator({"--current", "5", "--dump", dump.Path().string()});
    const std::string device = emulator.Device();
    ASSERT_FALSE(device.empty()) << "the emulator printed no device path";
    const PortFactory ports;  // the real termios port
    const std::uint16_t port = ports.Directory().Register(device);
    ASSERT_NE(port, 0);

    ArchiveSession session(ports);
    session.SetPort(port);
    ASSERT_EQ(session.Connect(), rc::kOk);
    EXPECT_EQ(session.Link().Speed(), 57600u);
    EXPECT_FALSE(session.NoChecksums());
    std::uint16_t current = 0;
    ASSERT_EQ(session.CurrentArchive(current), rc::kOk);
    ASSERT_EQ(current, 5);
    ASSERT_EQ(session.SelectArchive(current), rc::kOk);
    ASSERT_EQ(session.ReadHeader(), rc::kOk);
    ASSERT_EQ(session.Prepare(), rc::kOk);
    while (session.Remaining() > 0)
        ASSERT_EQ(session.ReadNext(), rc::kOk);
    ASSERT_EQ(session.Complete(), rc::kOk);
    EXPECT_FALSE(session.Link().IsOpen());

    const auto image = session.TakeImage();
    const std::vector<std::uint8_t> received(image->Data(), image->Data() + image->UsedLength());
    EXPECT_EQ(received, ReadBytes(dump / "archive-5.dtf"));
}

}  // namespace
}  // namespace vs::test
