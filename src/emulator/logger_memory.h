// Where the logger keeps what in an archive's memory: its own copies of the header offsets
// and the block size, so that the emulator stays an independent check of the client rather
// than a mirror of its image code.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vs::logger_memory {

inline constexpr std::uint32_t kBlockSize = 256;
inline constexpr std::size_t kDeviceTypeOffset = 7;
inline constexpr std::size_t kChecksumOffset = 182;
inline constexpr std::size_t kDeploymentOffset = 184;
inline constexpr std::size_t kStartTimeOffset = 186;
inline constexpr std::size_t kChannelEnableOffset = 193;
inline constexpr std::uint8_t kWrapModeBit = 0x80;
inline constexpr std::size_t kIntervalOffset = 194;
inline constexpr std::size_t kUsedBlocksOffset = 196;
inline constexpr std::size_t kDescriptionOffset = 201;
inline constexpr std::size_t kDescriptionLength = 40;
inline constexpr std::size_t kWrapCountOffset = 242;

}  // namespace vs::logger_memory
