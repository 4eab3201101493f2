// The logger's line speeds: the codes it offers in its speed mask (one bit per code) and
// the rate each code stands for. ArchiveSession::NegotiateSpeed and TrySpeed walk them.
#pragma once

#include <cstdint>
#include <span>

namespace vs {

struct LineSpeed {
    std::uint8_t code;  // as sent after I (0x49), and the bit number in the mask
    std::uint32_t baud;
};

std::span<const LineSpeed> SpeedTable();
// The rate of a speed code; codes outside the table stand for 1200 baud.
std::uint32_t BaudForCode(std::uint16_t code);

inline constexpr std::uint32_t kBaseBaud = 1200;
inline constexpr std::uint16_t kHighestSpeedCode = 7;

}  // namespace vs
