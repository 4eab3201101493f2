// The far end of a simulated serial line: a logger model driven by what the PC sends. The
// simulated link (tests, fuzzing) and the pseudo-terminal emulator both carry bytes between
// the PC side and a LinePeer; time is in microseconds of whichever clock drives the line.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace vs {

struct PeerByte {
    std::uint8_t value = 0;
    std::uint32_t baud = 1200;  // the peer's line speed when it sent the byte
    std::uint64_t readyUs = 0;  // when the byte has fully arrived at the PC
};

class LinePeer {
public:
    virtual ~LinePeer() = default;
    // The PC sent `byte` at `nowUs`, its own line running at `baud`.
    virtual void OnReceive(std::uint8_t byte, std::uint32_t baud, std::uint64_t nowUs) = 0;
    // The PC raised (on) or cleared a break condition.
    virtual void OnBreak(bool on, std::uint64_t nowUs) = 0;
    // Appends every byte sent by the peer that is ready by `nowUs`, in order.
    virtual void TakeReady(std::uint64_t nowUs, std::vector<PeerByte>& out) = 0;
    // When the next pending byte will be ready, or nothing when none is pending.
    virtual std::optional<std::uint64_t> NextReady() const = 0;
};

}  // namespace vs
