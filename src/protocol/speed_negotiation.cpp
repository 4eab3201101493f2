// Raising the line speed, as it looks on the line (bytes in hex, PC -> logger, then
// logger -> PC; 300 ms read time-out throughout).
//
// Connect has asked with J (0x4A) and received the logger's speed mask: bit k set means the
// logger offers speed code k. Only the low five bits are kept (up to 57600 baud). Codes are
// tried from the fastest offered down; an attempt at code k is:
//
//   at 1200 baud   D (0x44)                (answer not looked at)
//                  at least 100 ms of silence (not within 300 ms: 14)
//                  I (0x49)  ->  B6 FF
//                  k         ->  k FF      from here the logger listens at the new speed
//   at the new     at least 100 ms of silence
//   speed          D (0x44)  ->  00 FF
//   above 1200     256 times: M (0x4D) -> B2 FF, then i -> i FF, for i = 00 to FF
//
// The first attempt that passes leaves the line at its speed for the rest of the session.
// After a failed attempt the next one starts again at 1200 baud: the logger falls back to
// 1200 by itself when the exchange at the new speed does not come. When no attempt passes the
// port goes back to 1200 baud.
#include <array>

#include "protocol/archive_session.h"
#include "protocol/command_framing.h"
#include "protocol/speed_negotiation.h"

namespace vs {

namespace {

constexpr std::array<LineSpeed, 8> kSpeeds{{
    {0, 1200},
    {1, 9600},
    {2, 19200},
    {3, 38400},
    {4, 57600},
    {5, 115200},
    {6, 230400},
    {7, 460800},
}};

}  // namespace

std::span<const LineSpeed> SpeedTable() {
    return kSpeeds;
}

std::uint32_t BaudForCode(std::uint16_t code) {
    for (const auto& speed : kSpeeds) {
        if (speed.code == code)
            return speed.baud;
    }
    return kBaseBaud;
}

ResultCode ArchiveSession::NegotiateSpeed(std::uint16_t mask) {
    link->SetTimeout(kExchangeTimeoutMs);
    for (int code = kHighestSpeedCode; code >= 0; --code) {
        if (TrySpeed(mask, static_cast<std::uint16_t>(code)) == rc::kOk)
            return rc::kOk;
    }
    return link->SetSpeed(kBaseBaud, 8, 0, 2) == kLinkOk ? rc::kOk : rc::kPortFailed;
}

ResultCode ArchiveSession::TrySpeed(std::uint16_t mask, std::uint16_t code) {
    if (code > kHighestSpeedCode || ((mask & 0xFF) & (1u << code)) == 0) {
        return rc::kWrongDevice;  // not offered; nothing is sent
    }
    const std::uint32_t baud = BaudForCode(code);
    if (link->SetSpeed(kBaseBaud, 8, 0, 2) != kLinkOk)
        return rc::kPortFailed;
    Command(cmd::kAttention);
    if (link->WaitQuiet(kQuietGapMs, kQuietLimitMs) == 0)
        return rc::kNotQuiet;
    ResultCode r = Command(cmd::kSetSpeed);
    if (r != rc::kOk)
        return r;
    r = SendValueEchoed(static_cast<std::uint8_t>(code));
    if (r != rc::kOk)
        return r;

    // The logger has switched. If our side cannot follow, or the line is not quiet at the
    // new speed, this attempt has failed like any other and the next one starts at 1200.
    if (link->SetSpeed(baud, 8, 0, 2) != kLinkOk)
        return rc::kPortFailed;
    if (link->WaitQuiet(kQuietGapMs, kQuietLimitMs) == 0)
        return rc::kNotQuiet;
    r = Command(cmd::kAttention);
    if (r != rc::kOk)
        return r;
    if (baud == kBaseBaud)
        return rc::kOk;

    for (int i = 0; i <= 0xFF; ++i) {
        r = Command(cmd::kLineTest);
        if (r != rc::kOk)
            return r;
        r = SendValueEchoed(static_cast<std::uint8_t>(i));
        if (r != rc::kOk)
            return r;
    }
    return rc::kOk;
}

}  // namespace vs
