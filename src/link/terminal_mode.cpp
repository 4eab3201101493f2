// Terminal settings for the logger's line: the rate codes and the raw mode.
#include "link/terminal_mode.h"

#include <linux/serial.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <array>
#include <utility>

namespace vs {

namespace {

constexpr std::array<std::pair<std::uint32_t, speed_t>, 13> kTerminalRates{{
    {110, B110},
    {150, B150},
    {300, B300},
    {600, B600},
    {1200, B1200},
    {2400, B2400},
    {4800, B4800},
    {9600, B9600},
    {19200, B19200},
    {38400, B38400},
    {57600, B57600},
    {115200, B115200},
    {230400, B230400},
}};

}  // namespace

bool TerminalRate(std::uint32_t baud, speed_t& code) {
    for (const auto& [rate, terminalCode] : kTerminalRates) {
        if (rate == baud) {
            code = terminalCode;
            return true;
        }
    }
    return false;
}

std::uint32_t RateOf(speed_t code) {
    for (const auto& [rate, terminalCode] : kTerminalRates) {
        if (terminalCode == code) {
            return rate;
        }
    }
    return 0;
}

LineSettings SettingsOf(const termios& tio) {
    LineSettings settings;
    if (const std::uint32_t rate = RateOf(cfgetospeed(&tio)); rate != 0) {
        settings.baud = rate;
    }
    switch (tio.c_cflag & CSIZE) {
        case CS5:
            settings.dataBits = 5;
            break;
        case CS6:
            settings.dataBits = 6;
            break;
        case CS7:
            settings.dataBits = 7;
            break;
        default:
            settings.dataBits = 8;
    }
    settings.parity = (tio.c_cflag & PARENB) == 0 ? 'n' : (tio.c_cflag & PARODD) != 0 ? 'o' : 'e';
    settings.stopBits = (tio.c_cflag & CSTOPB) != 0 ? 2 : 1;
    return settings;
}

// Parity is generated but not checked: the protocol's echoes and block sums catch bad bytes,
// and a checked error would arrive as a 0x00 byte the logger never sent.
void MakeRaw(termios& tio, const LineSettings& settings) {
    tio.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF |
                     IXANY | INPCK | IMAXBEL);
    tio.c_oflag &= ~OPOST;
    tio.c_lflag &= ~(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    tio.c_cflag |= CLOCAL | CREAD;
    static constexpr std::array<tcflag_t, 4> kSizes{CS5, CS6, CS7, CS8};
    tio.c_cflag |= kSizes[static_cast<std::size_t>(std::clamp(settings.dataBits, 5, 8) - 5)];
    if (settings.parity != 'n') {
        tio.c_cflag |= PARENB;
        if (settings.parity == 'o') {
            tio.c_cflag |= PARODD;
        }
    }
    if (settings.stopBits == 2) {
        tio.c_cflag |= CSTOPB;
    }
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
}

// USB serial adapters hold received bytes for up to 16 ms before passing them on unless
// asked not to; the logger's one-byte answers would each pay that. Drivers that do not know
// the request, and pseudo-terminals, refuse it and work as they are.
void RequestLowLatency(int fd) {
    serial_struct serial{};
    if (ioctl(fd, TIOCGSERIAL, &serial) != 0 || (serial.flags & ASYNC_LOW_LATENCY) != 0) {
        return;
    }
    serial.flags |= ASYNC_LOW_LATENCY;
    ioctl(fd, TIOCSSERIAL, &serial);
}

}  // namespace vs
