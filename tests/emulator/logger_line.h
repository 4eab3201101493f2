// The PC's end of the line in the logger model's tests: bytes sent one by one, 1 ms apart,
// at the PC's speed, and what the logger answered, with helpers for blocks and their sums.
#pragma once

#include <gtest/gtest.h>

#include <limits>
#include <numeric>
#include <vector>

#include "emulator/logger_model.h"

namespace vs::test {

using Bytes = std::vector<std::uint8_t>;
inline constexpr std::uint64_t kForever = std::numeric_limits<std::uint64_t>::max();

// The PC's end of the line: sends bytes one by one, 1 ms apart, at its current speed.
struct Pc {
    explicit Pc(const EmulatorConfig& config = {}) : logger(config) {}

    std::vector<PeerByte> SendRaw(const Bytes& bytes) {
        std::vector<PeerByte> answer;
        for (std::uint8_t b : bytes) {
            logger.OnReceive(b, baud, nowUs);
            nowUs += 1000;
        }
        logger.TakeReady(kForever, answer);
        return answer;
    }
    Bytes Send(const Bytes& bytes) {
        Bytes values;
        for (const PeerByte& p : SendRaw(bytes)) {
            values.push_back(p.value);
        }
        return values;
    }
    // Commands I (0x49) and the code, then the PC follows to the new speed.
    void ChangeSpeed(std::uint8_t code) {
        ASSERT_EQ(Send({0x49}), (Bytes{0xB6, 0xFF}));
        ASSERT_EQ(Send({code}), (Bytes{code, 0xFF}));
        baud = LoggerModel::SpeedOfCode(code);
    }
    const BuiltArchive& Archive(int n) const { return logger.Archive(n); }

    LoggerModel logger;
    std::uint32_t baud = 1200;
    std::uint64_t nowUs = 0;
};

inline Bytes Slice(const std::vector<std::uint8_t>& memory, std::size_t from, std::size_t count) {
    return {memory.begin() + static_cast<std::ptrdiff_t>(from),
            memory.begin() + static_cast<std::ptrdiff_t>(from + count)};
}

inline Bytes WithTerminator(Bytes bytes) {
    bytes.push_back(0xFF);
    return bytes;
}

inline Bytes SumAnswer(const Bytes& block) {
    const unsigned sum = std::accumulate(block.begin(), block.end(), 0u) & 0xFFFF;
    return {0xAE, 0xFF, static_cast<std::uint8_t>(sum >> 8), static_cast<std::uint8_t>(sum), 0xFF};
}

}  // namespace vs::test
