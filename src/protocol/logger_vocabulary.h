// The words every exchange with the logger shares: its command letters, the FF that closes
// each answer, the read time-out of an exchange, the quiet gap awaited before one, the
// logger's eight archive numbers and the size of a launch. The command table
// (command_framing.cpp) lists how each command is acknowledged; the exchanges name their
// bytes from here. What the bytes of the memory mean, its block size and which logger it
// belongs to, is in image/header_layout.h.
#pragma once

#include <cstdint>

#include "image/header_layout.h"

namespace vs {

namespace cmd {
inline constexpr std::uint8_t kIdentify = 0x41;        // A
inline constexpr std::uint8_t kStartUpload = 0x42;     // B
inline constexpr std::uint8_t kRequestReading = 0x43;  // C
inline constexpr std::uint8_t kAttention = 0x44;       // D
inline constexpr std::uint8_t kNextBlock = 0x45;       // E
inline constexpr std::uint8_t kStop = 0x46;            // F
inline constexpr std::uint8_t kComplete = 0x47;        // G
inline constexpr std::uint8_t kEnd = 0x48;             // H
inline constexpr std::uint8_t kSetSpeed = 0x49;        // I
inline constexpr std::uint8_t kSpeedMask = 0x4A;       // J
inline constexpr std::uint8_t kUnused = 0x4B;          // K: known, never sent
inline constexpr std::uint8_t kArchivePointer = 0x4C;  // L
inline constexpr std::uint8_t kLineTest = 0x4D;        // M
inline constexpr std::uint8_t kBlockChecksum = 0x51;   // Q
}  // namespace cmd

// Value byte after L (0x4C) that asks for the current archive number instead of selecting one.
inline constexpr std::uint8_t kReportArchive = 0x52;

// Closes every acknowledged answer and every block. Compared with ReadByte's 16-bit result.
inline constexpr std::uint16_t kTerminator = 0xFF;

// Read time-out of every exchange.
inline constexpr std::int32_t kExchangeTimeoutMs = 300;

// Before a connection, and after an identification, the line must fall silent for the gap,
// within the limit.
inline constexpr std::uint32_t kQuietGapMs = 100;
inline constexpr std::uint32_t kQuietLimitMs = 300;

// The logger keeps eight archives, numbered 0 to 7, and answers L R with the number of the
// current one. Any other number would select, and step through, archives that do not exist.
inline constexpr std::uint16_t kArchiveNumbers = 8;
constexpr bool IsArchiveNumber(std::uint16_t number) {
    return number < kArchiveNumbers;
}

// A launch announces, after B (0x42), how many parameter bytes follow (58) and then sends them: the
// header's launch parameters, up to the end of the launch header.
inline constexpr std::uint8_t kLaunchBytes = header::kLaunchHeaderSize - header::kLaunchParameters;

}  // namespace vs
