// Lays out a logger memory the way the logger leaves it after a deployment: the launch header
// with its checksum, then the samples, then the end marker. An unwrapped memory ends at the
// marker (the rest is whatever was there before); a wrapped one is a ring in which the marker
// sits where the logger stopped and the oldest sample follows it.
#include "image/archive_builder.h"

#include <algorithm>
#include <bit>

#include "core/byte_order.h"
#include "image/header_layout.h"
#include "sensors/sensor_catalogue.h"

namespace vs {

namespace {

void WriteText(std::uint8_t* field, std::size_t capacity, const std::string& text) {
    const std::size_t n = std::min(text.size(), capacity);
    std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), field);
}

void WriteHeader(const ArchivePlan& plan, unsigned memoryCode, std::uint8_t* h) {
    WriteU32BE(h + header::kSerialNumber, plan.serialNumber);
    WriteU16BE(h + header::kLevelWord, plan.level);
    WriteU16BE(h + header::kTypeWord, plan.deviceType);
    h[header::kConfiguration] =
        static_cast<std::uint8_t>((plan.configChannels & header::kChannelBits) | (memoryCode << 4));
    WriteText(h + header::kLoggerText, header::kLoggerTextLength, plan.loggerText);
    h[header::kSensorPresent] = plan.sensorPresent;

    std::span<const std::uint8_t> block = plan.layoutBlock;
    if (block.empty())
        block = GetPresetLayout(static_cast<std::uint16_t>(plan.preset)).block;
    std::copy_n(block.begin(), std::min(block.size(), header::kLayoutArea),
                h + header::kLayoutBlock);

    WriteU16BE(h + header::kDeployment, plan.deployment);
    WriteU32BE(h + header::kStartTime, plan.startTime);
    WriteU24BE(h + header::kStartDelay, header::kNoStartDelay - plan.startDelay);
    h[header::kChannelEnable] = static_cast<std::uint8_t>(
        (plan.channelEnable & ~header::kWrapModeBit) | (plan.wrapMode ? header::kWrapModeBit : 0));
    WriteU16BE(h + header::kInterval, (65536u - plan.interval) % 65536u);
    h[header::kUsedBlocks] = plan.usedBlocks;
    std::copy(plan.sensorIds, plan.sensorIds + 4, h + header::kSensorIds);
    WriteText(h + header::kDescription, header::kDescriptionField - 1, plan.description);
    WriteU16BE(h + header::kWrapCount, plan.wrapCount);

    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < header::kChecksummed; ++i)
        sum += h[i];
    WriteU16BE(h + header::kChecksum, plan.fixChecksum ? sum : plan.storedChecksum);
}

}  // namespace

std::uint32_t HeaderSizeFor(std::uint32_t memorySize) {
    return header::HeaderSizeOfMemory(memorySize);
}

std::uint32_t RingSampleCount(std::uint32_t memorySize, std::uint32_t sampleSize) {
    const std::uint32_t headerSize = HeaderSizeFor(memorySize);
    if (sampleSize == 0 || memorySize <= headerSize)
        return 0;
    return (memorySize - headerSize) / sampleSize - 1;
}

// A memory size the logger does not have gives an empty archive.
BuiltArchive BuildArchive(const ArchivePlan& plan) {
    BuiltArchive out;
    unsigned memoryCode = 4;
    for (unsigned code = 0; code < 4; ++code) {
        if (header::MemorySizeOfCode(code) == plan.memorySize)
            memoryCode = code;
    }
    if (memoryCode == 4)
        return out;

    const std::uint32_t memorySize = plan.memorySize;
    const std::uint32_t headerSize = HeaderSizeFor(memorySize);
    const std::uint32_t area = memorySize - headerSize;
    out.headerSize = headerSize;
    out.memory.assign(memorySize, plan.fill);
    std::fill_n(out.memory.begin(), headerSize, std::uint8_t{0});
    std::uint8_t* memory = out.memory.data();
    WriteHeader(plan, memoryCode, memory);

    const auto sampleSize = static_cast<std::uint32_t>(
        std::popcount(unsigned(plan.channelEnable & header::kChannelBits)));
    const bool wrapped = plan.wrapMode && plan.wrapCount > 0;

    if (!wrapped) {
        const std::size_t n = std::min<std::size_t>(plan.samples.size(), area);
        std::copy_n(plan.samples.begin(), n, memory + headerSize);
        if (n < area)
            memory[headerSize + n] = 0;
        // Reported as a reader finds it, even when the caller's samples hold a zero themselves.
        const auto* marker = std::find(memory + headerSize, memory + memorySize, 0);
        if (marker == memory + memorySize) {
            out.usedLength = memorySize;
        } else {
            out.endMarker = static_cast<std::uint32_t>(marker - memory);
            out.usedLength = out.endMarker + 1;
        }
        return out;
    }

    std::uint32_t marker = plan.wrapMarker;
    if (marker < headerSize || marker >= memorySize)
        marker = headerSize;
    // Byte by byte round the ring from the slot after the marker's, so that a marker off the
    // sample grid comes out as the readers read it.
    const std::size_t ringBytes = std::size_t{RingSampleCount(memorySize, sampleSize)} * sampleSize;
    const std::size_t n = std::min(plan.samples.size(), ringBytes);
    for (std::size_t k = 0; k < n; ++k) {
        std::size_t p = marker + sampleSize + k;
        if (p >= memorySize)
            p -= area;
        memory[p] = plan.samples[k];
    }
    memory[marker] = 0;
    out.endMarker = marker;
    out.usedLength = memorySize;
    return out;
}

}  // namespace vs
