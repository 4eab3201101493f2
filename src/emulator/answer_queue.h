// The logger's transmitter: answers wait here until they have fully arrived at the PC.
// Unpaced, an answer is there as soon as its latency has passed; paced, each byte also takes
// its 10 bit times at the speed it is sent at, and an answer never overtakes the one before.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "link/line_peer.h"

namespace vs {

class AnswerQueue {
public:
    AnswerQueue(bool pace, std::uint32_t latencyUs) : pace_(pace), latencyUs_(latencyUs) {}

    // One answer to a byte received at `nowUs`, sent at `baud`.
    void Send(std::span<const std::uint8_t> bytes, std::uint32_t baud, std::uint64_t nowUs);
    void TakeReady(std::uint64_t nowUs, std::vector<PeerByte>& out);
    std::optional<std::uint64_t> NextReady() const;
    // Whatever is still on its way is lost (the cable came out).
    void Clear() { pending_.clear(); }

    // One start bit, eight data bits and a stop bit, rounded up to whole microseconds so that
    // paced times are never shorter than the line allows.
    static std::uint64_t ByteTimeUs(std::uint32_t baud);

private:
    bool pace_;
    std::uint32_t latencyUs_;
    std::deque<PeerByte> pending_;
    std::uint64_t lineFreeUs_ = 0;  // when the last queued byte has gone out
};

}  // namespace vs
