// What a test peer records of the PC's side of a simulated line.
#pragma once

#include <cstdint>

namespace vs::test {

// A byte the PC sent, its line speed, and when it was sent.
struct ReceivedByte {
    std::uint8_t value;
    std::uint32_t baud;
    std::uint64_t atUs;
};

// The PC raised (on) or cleared a break condition.
struct LineBreak {
    bool on;
    std::uint64_t atUs;
};

}  // namespace vs::test
