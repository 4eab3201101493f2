// The termios port on a real pseudo-terminal: the slave is the port under test (opened by
// path through a directory of the test's own), the master plays the logger. The terminal starts
// cooked, as a fresh terminal is, so every byte that crosses unchanged shows the raw mode at work.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "link/comm_port.h"
#include "support/child_process.h"
#include "support/unprivileged.h"

namespace vs {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

long long MsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// A scratch file of this process, so that parallel test runs do not share it.
std::string TempPath(const std::string& name) {
    return ::testing::TempDir() + "vaultscan_" + name + "_" + std::to_string(getpid());
}

Bytes EveryByteValue() {
    Bytes bytes(256);
    for (int i = 0; i < 256; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i);
    }
    return bytes;
}

class PseudoTerminalTest : public ::testing::Test {
protected:
    void SetUp() override {
        char name[256] = {};
        ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0) << strerror(errno);
        path_ = name;
        portNumber_ = devices_->Register(path_);
        ASSERT_NE(portNumber_, 0);
    }
    void TearDown() override {
        port_.Close();
        CloseLogger();
        if (slave_ >= 0) {
            close(slave_);
        }
    }

    void OpenPort() { ASSERT_EQ(port_.Open(portNumber_, 8192, 512), kLinkOk); }
    void CloseLogger() {
        if (master_ >= 0) {
            close(master_);
            master_ = -1;
        }
    }

    void LoggerSends(const Bytes& bytes) {
        ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // What reaches the logger within `waitMs`, up to `count` bytes.
    Bytes LoggerReceives(std::size_t count, int waitMs) {
        Bytes got;
        const auto start = Clock::now();
        while (got.size() < count && MsSince(start) < waitMs) {
            pollfd watch{master_, POLLIN, 0};
            if (poll(&watch, 1, 10) == 1 && (watch.revents & POLLIN) != 0) {
                std::uint8_t chunk[512];
                const ssize_t n = read(master_, chunk, std::min(sizeof chunk, count - got.size()));
                if (n > 0) {
                    got.insert(got.end(), chunk, chunk + n);
                }
            }
        }
        return got;
    }
    // Waits (loosely) until the port reports `count` bytes waiting.
    void AwaitWaiting(std::uint32_t count) {
        const auto start = Clock::now();
        while (port_.BytesAvailable() < count && MsSince(start) < 2000) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(port_.BytesAvailable(), count);
    }
    speed_t OutputSpeed() const {
        const termios tio = TerminalSettings();
        return cfgetospeed(&tio);
    }
    termios TerminalSettings() const {
        termios tio{};
        EXPECT_EQ(tcgetattr(slave_, &tio), 0);
        return tio;
    }

    int master_ = -1;
    int slave_ = -1;  // kept open so the terminal outlives the port's Close
    std::string path_;
    std::uint16_t portNumber_ = 0;
    std::shared_ptr<PortDirectory> devices_ = std::make_shared<PortDirectory>();
    CommPort port_{devices_};
};

TEST_F(PseudoTerminalTest, CarriesEveryByteValueBothWaysUnchanged) {
    OpenPort();
    const Bytes all = EveryByteValue();  // 0x03, 0x0D, 0x11, 0x13, 0x7F, 0xFF among them

    ASSERT_EQ(port_.Write(static_cast<std::uint32_t>(all.size()), all.data()), kLinkOk);
    EXPECT_EQ(LoggerReceives(all.size(), 2000), all);

    LoggerSends(all);
    Bytes got(all.size());
    std::uint32_t count = static_cast<std::uint32_t>(got.size());
    port_.SetTimeout(2000);
    ASSERT_EQ(port_.Read(count, got.data()), kLinkOk);
    EXPECT_EQ(got, all);
    EXPECT_TRUE(LoggerReceives(1, 50).empty()) << "the port echoed";
}

TEST_F(PseudoTerminalTest, ReadWithNothingWaitingReturnsAfterTheTimeout) {
    OpenPort();
    port_.SetTimeout(200);
    std::uint8_t byte = 0;
    std::uint32_t count = 1;
    const auto start = Clock::now();
    EXPECT_EQ(port_.Read(count, &byte), kLinkFailed);
    const long long waited = MsSince(start);
    EXPECT_EQ(count, 0u);
    EXPECT_GE(waited, 190);
    EXPECT_LT(waited, 3000);

    port_.SetTimeout(0);
    const auto again = Clock::now();
    EXPECT_EQ(port_.ReadByte(), kNoByte);
    EXPECT_LT(MsSince(again), 1000);
}

TEST_F(PseudoTerminalTest, APartialBlockStaysWaitingUntilTheRestArrives) {
    OpenPort();
    LoggerSends({0x0A, 0x0D});
    AwaitWaiting(2);
    port_.SetTimeout(50);
    Bytes block(3);
    std::uint32_t count = 3;
    EXPECT_EQ(port_.Read(count, block.data()), kLinkFailed);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(port_.BytesAvailable(), 2u);

    LoggerSends({0xFF});
    AwaitWaiting(3);
    count = 3;
    ASSERT_EQ(port_.Read(count, block.data()), kLinkOk);
    EXPECT_EQ(block, (Bytes{0x0A, 0x0D, 0xFF}));
}

TEST_F(PseudoTerminalTest, ABlockArrivingInPiecesIsReadWhole) {
    OpenPort();
    port_.SetTimeout(3000);
    std::thread logger([this] {
        for (std::uint8_t value : {0x31, 0x32, 0x33, 0x34}) {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            LoggerSends({value});
        }
    });
    Bytes block(4);
    std::uint32_t count = 4;
    EXPECT_EQ(port_.Read(count, block.data()), kLinkOk);
    logger.join();
    EXPECT_EQ(block, (Bytes{0x31, 0x32, 0x33, 0x34}));
}

// An announced answer that stops short (a pulled cable) must not hold the reads past their
// time-out, and what did arrive comes out in order.
TEST_F(PseudoTerminalTest, AnAnnouncedAnswerThatStopsShortStillEndsByTheTimeout) {
    OpenPort();
    ASSERT_EQ(port_.SetSpeed(1200, 8, 0, 2), kLinkOk);  // 257 bytes would take 2.1 s
    port_.SetTimeout(300);
    port_.ExpectBytes(257);
    const auto start = Clock::now();
    std::thread logger([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        LoggerSends({0x41, 0x42, 0x43});
    });
    for (std::uint16_t value : {0x41, 0x42, 0x43})
        EXPECT_EQ(port_.ReadByte(), value);
    const long long first = MsSince(start);
    EXPECT_EQ(port_.ReadByte(), kNoByte);
    logger.join();
    EXPECT_GE(first, 50);
    EXPECT_LT(first, 1500);  // the gathering stops at the read's deadline, not after 2.1 s
    EXPECT_LT(MsSince(start), 2000);
}

TEST_F(PseudoTerminalTest, ASecondOpenerIsToldThePortIsInUse) {
    OpenPort();
    {
        CommPort second(devices_);
        EXPECT_EQ(second.Open(portNumber_, 8192, 512), kLinkFailed);
        EXPECT_FALSE(second.IsOpen());
        const PortOpenError error = second.LastOpenError();
        EXPECT_EQ(error.failure, OpenFailure::kInUse);
        EXPECT_EQ(error.device, path_);
        EXPECT_NE(DescribeOpenError(error).find("in use"), std::string::npos);
    }
    {
        auto first = std::make_unique<CommPort>(devices_);
        port_.Close();
        ASSERT_EQ(first->Open(portNumber_, 8192, 512), kLinkOk);
        first.reset();  // destroying an open port releases it
    }
    OpenPort();
    EXPECT_EQ(port_.LastOpenError().failure, OpenFailure::kNone);
}

TEST_F(PseudoTerminalTest, OpenFailuresSayWhy) {
    const std::string notSerial = TempPath("not_serial");
    std::ofstream(notSerial) << "not a terminal";
    const struct {
        const char* name;
        std::uint16_t port;
        OpenFailure failure;
    } cases[] = {
        {"missing device", devices_->Register("/dev/vaultscan-no-such-device"),
         OpenFailure::kNoSuchDevice},
        {"regular file", devices_->Register(notSerial), OpenFailure::kNotSerial},
        {"port 0", 0, OpenFailure::kNoSuchDevice},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommPort port(devices_);
        EXPECT_EQ(port.Open(c.port, 8192, 512), kLinkFailed);
        EXPECT_FALSE(port.IsOpen());
        EXPECT_EQ(port.Port(), -1);
        EXPECT_EQ(port.LastOpenError().failure, c.failure);
    }
    unlink(notSerial.c_str());
}

TEST_F(PseudoTerminalTest, ADeviceWithoutAccessGivesTheGroupHint) {
    const std::string locked = TempPath("locked");
    std::ofstream(locked) << "";
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);
    const std::uint16_t number = devices_->Register(locked);
    // What the open saw, one line each: the failure, the owner group, the words.
    const std::optional<std::string> seen = test::RunUnprivileged([this, number] {
        CommPort port(devices_);
        const bool refused = port.Open(number, 8192, 512) == kLinkFailed;
        const PortOpenError error = port.LastOpenError();
        return std::string(refused ? "refused" : "opened") + "\n" +
               std::to_string(static_cast<int>(error.failure)) + "\n" + error.ownerGroup + "\n" +
               DescribeOpenError(error);
    });
    unlink(locked.c_str());
    if (!seen) {
        GTEST_SKIP() << "no unprivileged user to open the device as";
    }
    std::istringstream lines(*seen);
    std::string refused, failure, ownerGroup, words;
    std::getline(lines, refused);
    std::getline(lines, failure);
    std::getline(lines, ownerGroup);
    std::getline(lines, words);
    EXPECT_EQ(refused, "refused") << *seen;
    EXPECT_EQ(failure, std::to_string(static_cast<int>(OpenFailure::kPermissionDenied)));
    EXPECT_FALSE(ownerGroup.empty());
    EXPECT_NE(words.find("usermod -aG"), std::string::npos) << words;
}

TEST_F(PseudoTerminalTest, SetSpeedAppliesTheSevenRatesAndNoOther) {
    OpenPort();
    const struct {
        std::uint32_t baud;
        speed_t code;
    } rates[] = {{1200, B1200},   {2400, B2400},   {4800, B4800},  {9600, B9600},
                 {19200, B19200}, {38400, B38400}, {57600, B57600}};
    for (const auto& rate : rates) {
        SCOPED_TRACE(rate.baud);
        ASSERT_EQ(port_.SetSpeed(rate.baud, 8, 0, 2), kLinkOk);
        EXPECT_EQ(OutputSpeed(), rate.code);
        EXPECT_EQ(port_.Speed(), rate.baud);
    }
    EXPECT_EQ(port_.SetSpeed(115200, 8, 0, 2), kLinkFailed);
    EXPECT_EQ(OutputSpeed(), B57600);
    EXPECT_EQ(port_.Speed(), 57600u);
    EXPECT_TRUE(port_.IsOpen());
}

TEST_F(PseudoTerminalTest, ConfigureAppliesTheTextInRawModeEveryTime) {
    OpenPort();
    const struct {
        const char* text;
        speed_t speed;
        bool twoStopBits;
    } cases[] = {
        // A pseudo-terminal always keeps 8 data bits and no parity, so only the stop bits
        // show the character format here.
        {"COM1:57,n,8,1", B57600, false}, {"COM1:9600,N,8,1", B9600, false},
        {"COM1:24,n,8,2", B2400, true},   {"", B1200, false},
        {nullptr, B1200, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text == nullptr ? "(no text)" : c.text);
        // Something else cooked the terminal in the meantime.
        termios cooked = TerminalSettings();
        cooked.c_iflag |= ICRNL | IXON | IXOFF;
        cooked.c_oflag |= OPOST | ONLCR;
        cooked.c_lflag |= ICANON | ECHO | ISIG;
        cooked.c_cflag |= CRTSCTS;
        ASSERT_EQ(tcsetattr(slave_, TCSANOW, &cooked), 0);

        ASSERT_EQ(port_.Configure(c.text, 0), kLinkOk);
        const termios tio = TerminalSettings();
        EXPECT_EQ(cfgetospeed(&tio), c.speed);
        EXPECT_EQ(cfgetispeed(&tio), c.speed);
        EXPECT_EQ(tio.c_cflag & (CSIZE | PARENB), CS8);
        EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, c.twoStopBits);
        EXPECT_EQ(tio.c_cflag & (CLOCAL | CREAD), CLOCAL | CREAD);
        EXPECT_EQ(tio.c_cflag & CRTSCTS, 0u);
        EXPECT_EQ(tio.c_iflag & (ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP), 0u);
        EXPECT_EQ(tio.c_oflag & OPOST, 0u);
        EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
        EXPECT_EQ(tio.c_cc[VMIN], 0);
        EXPECT_EQ(tio.c_cc[VTIME], 0);
    }
}

TEST_F(PseudoTerminalTest, ATextThePortCannotDoLeavesItOpenAndAsItWas) {
    OpenPort();
    ASSERT_EQ(port_.SetSpeed(19200, 8, 0, 2), kLinkOk);
    for (const char* text : {"COM1:1234,n,8,1", "nonsense", "COM1:96,m,8,1"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(port_.Configure(text, 0), kLinkFailed);
        EXPECT_TRUE(port_.IsOpen());
        EXPECT_EQ(OutputSpeed(), B19200);
    }
}

TEST_F(PseudoTerminalTest, AnUnpluggedDeviceFailsAtOnce) {
    OpenPort();
    EXPECT_FALSE(port_.DeviceLost());
    CloseLogger();  // the slave side hangs up, as when a USB adapter is pulled
    // Noticed between the steps of a wait, before anything is read or written.
    EXPECT_TRUE(port_.DeviceLost());
    EXPECT_EQ(port_.LastOpenError().failure, OpenFailure::kNoSuchDevice);
    EXPECT_EQ(DescribeOpenError(port_.LastOpenError()),
              "no such device: " + path_ + " (is the adapter plugged in?)");
    port_.SetTimeout(5000);
    const auto start = Clock::now();
    EXPECT_EQ(port_.ReadByte(), kNoByte);
    EXPECT_EQ(port_.ReadByte(), kNoByte);
    EXPECT_LT(MsSince(start), 2500);
    EXPECT_EQ(port_.WriteByte(0x41), kLinkFailed);
    EXPECT_EQ(port_.BytesAvailable(), 0u);
}

// Whatever uses the device next finds it as it was before the port opened it: cooked, at its
// own speed, with its own control characters.
TEST_F(PseudoTerminalTest, CloseRestoresTheSettingsTheTerminalHadBefore) {
    termios before = TerminalSettings();
    cfsetispeed(&before, B9600);
    cfsetospeed(&before, B9600);
    before.c_lflag |= ECHO | ICANON | ISIG;
    before.c_iflag |= ICRNL | IXON;
    before.c_cflag |= CRTSCTS;
    before.c_cc[VINTR] = 0x03;
    ASSERT_EQ(tcsetattr(slave_, TCSANOW, &before), 0);
    before = TerminalSettings();

    OpenPort();
    ASSERT_EQ(port_.SetSpeed(57600, 8, 0, 2), kLinkOk);
    ASSERT_EQ(port_.Write(3, std::array<std::uint8_t, 3>{0x44, 0x03, 0x0D}.data()), kLinkOk);
    port_.Close();

    const termios after = TerminalSettings();
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(cfgetospeed(&after), B9600);
    EXPECT_EQ(cfgetispeed(&after), B9600);
    EXPECT_EQ(after.c_cc[VINTR], 0x03);
    // The bytes written before the close left unchanged (raw), not after the restore.
    EXPECT_EQ(LoggerReceives(3, 500), (Bytes{0x44, 0x03, 0x0D}));
}

// The terminal the program runs in is never a port: waking a logger there would write into
// the user's session and leave it raw at another speed. Each case in a child process whose
// standard error is the terminal, or which the terminal controls.
TEST_F(PseudoTerminalTest, TheProgramsOwnTerminalIsNeverOpened) {
    const termios before = TerminalSettings();
    const struct {
        const char* name;
        bool controlling;
        std::string device;
    } cases[] = {
        {"standard error", false, path_},
        {"controlling terminal", true, path_},
        {"/dev/tty", true, "/dev/tty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const test::ChildReport seen = test::RunInChild([&] {
            if (c.controlling) {
                ::setsid();
                ::close(::open(path_.c_str(), O_RDWR));  // becomes the controlling terminal
            } else {
                ::dup2(slave_, STDERR_FILENO);
            }
            CommPort port(devices_);
            const bool opened = port.Open(devices_->Register(c.device), 8192, 512) == kLinkOk;
            return std::string(opened ? "opened" : "refused") + "\n" +
                   DescribeOpenError(port.LastOpenError()) + "\n" +
                   DescribeOpenError(CheckDeviceOpens(c.device));
        });
        const std::string words = c.device +
                                  " is the terminal this program runs in, not the "
                                  "logger's port";
        EXPECT_EQ(seen.text, "refused\n" + words + "\n" + words);
    }
    const termios after = TerminalSettings();
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
    EXPECT_TRUE(LoggerReceives(1, 50).empty());
}

TEST_F(PseudoTerminalTest, PurgeDropsWhatIsWaiting) {
    OpenPort();
    LoggerSends({1, 2, 3});
    AwaitWaiting(3);
    EXPECT_NE(port_.Purge(), 0);
    EXPECT_EQ(port_.BytesAvailable(), 0u);
}

TEST_F(PseudoTerminalTest, ABreakIsHeldForItsDuration) {
    OpenPort();
    const auto start = Clock::now();
    port_.SendBreak(100);
    EXPECT_GE(MsSince(start), 95);
    EXPECT_NE(port_.ClearBreak(), 0);
}

}  // namespace
}  // namespace vs
