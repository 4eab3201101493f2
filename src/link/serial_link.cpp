// The composite operations of every link. The protocol receives only through ReadByte and
// paces itself only through Delay and WaitQuiet, so these fix the timing the logger sees: no
// pause is shorter than 17 ms, and a wait for a quiet line looks at its deadline only after
// a byte was thrown away, so a line that never carried anything is quiet after one gap.
#include "link/serial_link.h"

#include <time.h>

#include <chrono>
#include <cstring>

namespace vs {

namespace {
// The shortest pause the logger is given between two steps.
constexpr std::uint32_t kMinimumPauseMs = 17;
}  // namespace

std::uint32_t ProcessTicks() {
    using Clock = std::chrono::steady_clock;
    static const Clock::time_point origin = Clock::now();
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - origin).count();
    return static_cast<std::uint32_t>(elapsed) + 1;
}

LinkStatus SerialLink::Open(std::uint16_t portNumber, std::uint32_t, std::uint32_t) {
    port = static_cast<std::int16_t>(portNumber);
    isOpen = 1;
    timeoutMs = 1000;
    return kLinkOk;
}

LinkStatus SerialLink::Close() {
    port = -1;
    isOpen = 0;
    return kLinkOk;
}

std::int32_t SerialLink::SetTimeout(std::int32_t ms) {
    timeoutMs = ms;
    return timeoutMs;
}

std::uint16_t SerialLink::Drain(std::uint32_t pauseMs) {
    std::uint16_t last = kNoByte;
    do {
        while (BytesAvailable() > 0) {
            last = ReadByte();
        }
        Delay(pauseMs);
    } while (BytesAvailable() > 0);
    return last;
}

int SerialLink::WaitQuiet(std::uint32_t quietMs, std::uint32_t limitMs) {
    const std::uint32_t limit = limitMs < kMinimumPauseMs ? kMinimumPauseMs : limitMs;
    const std::uint32_t deadline = Ticks() + limit;
    do {
        while (BytesAvailable() > 0) {
            ReadByte();
            if (static_cast<std::int32_t>(Ticks() - deadline) > 0) {
                return 0;
            }
        }
        Delay(quietMs);
    } while (BytesAvailable() > 0);
    return 1;
}

std::uint32_t SerialLink::Delay(std::uint32_t ms) {
    if (ms < kMinimumPauseMs) {
        ms = kMinimumPauseMs;
    }
    WaitUntil(Ticks() + ms);
    return Ticks();
}

std::uint32_t SerialLink::Ticks() {
    return ProcessTicks();
}

void SerialLink::WaitUntil(std::uint32_t target) {
    // Sleep for what is left and look again: a signal or a coarse timer may end the sleep
    // early, and a link may count time on a clock of its own.
    for (std::uint32_t now = Ticks(); !TicksReached(now, target); now = Ticks()) {
        const std::uint32_t leftMs = target - now;
        timespec pause{};
        pause.tv_sec = static_cast<time_t>(leftMs / 1000);
        pause.tv_nsec = static_cast<long>(leftMs % 1000) * 1000000L;
        clock_nanosleep(CLOCK_MONOTONIC, 0, &pause, nullptr);
    }
}

std::uint16_t SerialLink::ReadByte() {
    std::uint8_t byte = 0;
    std::uint32_t count = 1;
    if (Read(count, &byte) != kLinkOk) {
        return kNoByte;
    }
    return byte;
}

LinkStatus SerialLink::WriteByte(std::uint8_t byte) {
    return Write(1, &byte);
}

LinkStatus SerialLink::WriteCounted(const std::uint8_t* counted) {
    if (counted == nullptr) {
        return kLinkFailed;
    }
    // The length byte is signed: 128 to 255 would be negative lengths and are refused
    // rather than written as some other count.
    const auto length = static_cast<std::int8_t>(counted[0]);
    if (length < 0) {
        return kLinkFailed;
    }
    return Write(static_cast<std::uint32_t>(length), counted + 1);
}

LinkStatus SerialLink::WriteString(const char* text) {
    if (text == nullptr) {
        return kLinkFailed;
    }
    return Write(static_cast<std::uint32_t>(std::strlen(text)),
                 reinterpret_cast<const std::uint8_t*>(text));
}

}  // namespace vs
