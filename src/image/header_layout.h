// Where the logger keeps each field of its launch header, which logger such a header belongs
// to, and the sizes that follow from the memory size code. The image, the builder, the
// session and the file checks all read these, so that every one of them means the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vs::header {

// The logger's memory is read, counted (used blocks) and summed in blocks of this size. The
// header is block 0.
inline constexpr std::size_t kBlockSize = 256;

inline constexpr std::size_t kSerialNumber = 0;  // u32
inline constexpr std::size_t kLevelWord = 4;     // u16, the level is its low byte
inline constexpr std::size_t kLevel = 5;
inline constexpr std::size_t kTypeWord = 6;  // u16, the device type is its low byte
inline constexpr std::size_t kDeviceType = 7;
inline constexpr std::size_t kConfiguration = 8;  // channels fitted (0-3), memory code (4-5)
inline constexpr std::size_t kLoggerText = 9;
inline constexpr std::size_t kLoggerTextLength = 41;  // no terminator when all 41 are used
inline constexpr std::size_t kSensorPresent = 50;     // grouped channels (0-3)
inline constexpr std::size_t kLayoutBlock = 51;
inline constexpr std::size_t kLayoutArea = 131;
inline constexpr std::size_t kChecksum = 182;       // u16 sum of the bytes before it
inline constexpr std::size_t kChecksummed = 182;    // bytes 0..181
inline constexpr std::size_t kDeployment = 184;     // u16
inline constexpr std::size_t kStartTime = 186;      // u32 seconds from 1980 local standard time
inline constexpr std::size_t kStartDelay = 190;     // u24, stored as 0xFFFFFF - half-seconds
inline constexpr std::size_t kChannelEnable = 193;  // recording channels (0-3), wrap mode (7)
inline constexpr std::size_t kInterval = 194;       // u16, stored negated, half-seconds
inline constexpr std::size_t kUsedBlocks = 196;
inline constexpr std::size_t kSensorIds = 197;  // one byte per channel 0-3
inline constexpr std::size_t kDescription = 201;
inline constexpr std::size_t kDescriptionField = 41;   // 40 characters and a zero
inline constexpr std::size_t kDescriptionEnd = 241;    // always read as a terminating zero
inline constexpr std::size_t kWrapCount = 242;         // u16
inline constexpr std::size_t kLaunchHeaderSize = 244;  // offsets 0..243 carry meaning
// A launch rewrites offsets 186 to the end of the launch header: start time to wrap count.
inline constexpr std::size_t kLaunchParameters = kStartTime;

inline constexpr std::uint8_t kChannelBits = 0x0F;
inline constexpr std::uint8_t kWrapModeBit = 0x80;
inline constexpr std::uint32_t kNoStartDelay = 0xFFFFFF;
inline constexpr int kChannelCount = 4;

// The logger this system reads identifies itself, in its answer to A (0x41) and at offset 7 of
// every header, as device type 8. Its level (offset 5, and the byte before the device type in the
// answer) must be at least 4: a logger of a lower level keeps no archives.
inline constexpr std::uint8_t kLoggerDeviceType = 8;
inline constexpr std::uint8_t kMinimumLevel = 4;

constexpr bool IsLoggerDeviceType(unsigned deviceType) {
    return deviceType == kLoggerDeviceType;
}
constexpr bool LevelKeepsArchives(unsigned level) {
    return level >= kMinimumLevel;
}

// Bits 4 and 5 of the configuration byte.
constexpr std::uint32_t MemorySizeOfCode(unsigned code) {
    constexpr std::uint32_t kSizes[4] = {8192, 16384, 32768, 65536};
    return kSizes[code & 3];
}

// The logger pads its header to 248 bytes where 244 would leave a data area that samples of
// 1 to 4 bytes cannot fill exactly.
constexpr std::uint32_t HeaderSizeOfMemory(std::uint32_t memorySize) {
    return (memorySize == 16384 || memorySize == 65536) ? kLaunchHeaderSize : kLaunchHeaderSize + 4;
}

}  // namespace vs::header
