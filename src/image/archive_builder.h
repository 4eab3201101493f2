// Builds valid archive memory images from a few parameters: for the emulator's logger, the
// tests' fixtures, the benchmarks and the fuzzers' seeds. The result is what the logger's
// memory holds for one deployment; its first usedLength bytes are the .dtf file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/header_layout.h"

namespace vs {

struct ArchivePlan {
    std::uint32_t memorySize = 16384;  // 8192, 16384, 32768 or 65536
    std::uint32_t serialNumber = 41000123;
    std::uint8_t level = 5;  // header::kMinimumLevel or more
    std::uint8_t deviceType = header::kLoggerDeviceType;
    std::uint8_t configChannels = 0x0F;  // bits 0-3 of the configuration byte
    std::string loggerText = "TOVIK R41";
    std::uint8_t sensorPresent = 0;  // grouped channels, bits 0-3
    std::uint8_t sensorIds[4] = {0, 0, 0, 0};
    int preset = 4;  // preset layout used when layoutBlock is empty
    std::vector<std::uint8_t> layoutBlock;
    std::uint16_t deployment = 1;
    std::uint32_t startTime = 600000000;  // seconds from 1980-01-01 local standard time
    std::uint32_t startDelay = 0;         // half-seconds
    std::uint8_t channelEnable = 0x07;    // bits 0-3; wrap mode comes from wrapMode
    bool wrapMode = false;
    std::uint16_t wrapCount = 0;  // wrapped when wrapMode and wrapCount > 0
    std::uint16_t interval = 16;  // half-seconds
    std::uint8_t usedBlocks = 0;
    std::string description = "Lake Temp 1998";
    // Packed sample bytes (sampleSize bytes per sample, enabled channels in ascending order,
    // never 0), oldest first. Unwrapped: written from the header size on, followed by the
    // end marker. Wrapped: exactly the ring's sample count, placed after the marker.
    std::vector<std::uint8_t> samples;
    std::uint32_t wrapMarker = 0;  // wrapped: offset of the end marker (0: the header size)
    // Bytes after an unwrapped image's end marker, and the ring bytes that `samples` leaves
    // uncovered in a wrapped one (including the rest of the marker's slot).
    std::uint8_t fill = 0xA5;
    bool fixChecksum = true;  // false keeps the stored checksum as given below
    std::uint16_t storedChecksum = 0;
};

struct BuiltArchive {
    std::vector<std::uint8_t> memory;  // memorySize bytes
    std::uint32_t usedLength = 0;      // length of the .dtf file
    std::uint32_t endMarker = 0;
    std::uint32_t headerSize = 0;

    std::vector<std::uint8_t> File() const { return {memory.begin(), memory.begin() + usedLength}; }
};

// A memorySize the logger does not have gives an empty archive (no memory). The marker and
// usedLength are reported as a reader would find them, even for deliberately bad samples.
BuiltArchive BuildArchive(const ArchivePlan& plan);

// Header size (244 or 248) of a memory size, and the ring's sample count for a sample size.
std::uint32_t HeaderSizeFor(std::uint32_t memorySize);
std::uint32_t RingSampleCount(std::uint32_t memorySize, std::uint32_t sampleSize);

}  // namespace vs
