// The byte link the logger protocol talks through. Concrete links supply the primitives
// (open, close, configure, read a block, count waiting bytes, write, break); the composite
// operations the protocol uses (ReadByte, WriteByte, WaitQuiet, Delay, Drain) are built here.
// All times are milliseconds of Ticks(), which reads 1 at its first call in the process.
#pragma once

#include <cstdint>

namespace vs {

using LinkStatus = std::uint16_t;
inline constexpr LinkStatus kLinkOk = 0;
inline constexpr LinkStatus kLinkFailed = 0xFFFF;
inline constexpr std::uint16_t kNoByte = 0xFFFF;  // ReadByte: nothing within the time-out

class SerialLink {
public:
    SerialLink() = default;
    virtual ~SerialLink() = default;
    SerialLink(const SerialLink&) = delete;
    SerialLink& operator=(const SerialLink&) = delete;

    // Concrete links open the device, then call SerialLink::Open to record the state.
    virtual LinkStatus Open(std::uint16_t port, std::uint32_t receiveSize,
                            std::uint32_t transmitSize);
    virtual LinkStatus Close();
    virtual LinkStatus Configure(const char* settings, std::uint32_t unused) = 0;
    virtual std::int32_t SetTimeout(std::int32_t ms);
    virtual std::int32_t GetTimeout() const { return timeoutMs; }
    virtual std::uint16_t Drain(std::uint32_t pauseMs);
    virtual int WaitQuiet(std::uint32_t quietMs, std::uint32_t limitMs);
    virtual int Purge() = 0;
    virtual std::uint32_t Delay(std::uint32_t ms);
    virtual std::uint32_t Ticks();
    // Reads exactly `count` bytes within timeoutMs, or nothing (count set to 0).
    virtual LinkStatus Read(std::uint32_t& count, std::uint8_t* buffer) = 0;
    virtual std::uint16_t ReadByte();
    virtual std::uint32_t BytesAvailable() = 0;
    virtual LinkStatus Write(std::uint32_t count, const std::uint8_t* buffer) = 0;
    virtual LinkStatus WriteByte(std::uint8_t byte);
    virtual LinkStatus WriteCounted(const std::uint8_t* counted);
    virtual LinkStatus WriteString(const char* text);
    virtual void SendBreak(std::uint32_t ms) = 0;
    virtual int ClearBreak() = 0;
    // The next `count` bytes to arrive are one answer already on its way (a 256-byte block
    // and its FF). A link may then let them gather for their line time instead of waking for
    // each byte; reads still end by their time-out. Links that gain nothing ignore it.
    virtual void ExpectBytes(std::uint32_t count) { (void)count; }

    std::int16_t Port() const { return port; }
    bool IsOpen() const { return isOpen != 0; }

protected:
    // Waits until Ticks() reaches `target`, without spinning: the real links sleep, the
    // simulated link moves its virtual clock.
    virtual void WaitUntil(std::uint32_t target);

    std::int16_t port = -1;
    std::uint16_t isOpen = 0;
    std::int32_t timeoutMs = 1000;
};

// Milliseconds of the process's monotonic clock; 1 at the first reading, shared by all links.
std::uint32_t ProcessTicks();

// Whether a Ticks reading has reached a deadline formed as Ticks plus a duration. Compared as
// a signed difference so that a deadline set just before the 32-bit count wraps still holds.
inline bool TicksReached(std::uint32_t now, std::uint32_t deadline) {
    return static_cast<std::int32_t>(now - deadline) >= 0;
}

}  // namespace vs
