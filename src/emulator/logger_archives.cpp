/*
 * Turns a configuration into one memory image per archive slot. BuildLoggerArchives asks
 * EmptySlotFill about a slot first: a fill gives a uniform image, otherwise DeploymentPlan works
 * out the parameters and BuildArchive renders them. No state is kept between calls, so a plan can
 * be made at any time, even for a slot that counts as empty.
 */
#include "emulator/logger_archives.h"

#include <algorithm>
#include <bit>

#include "emulator/logger_memory.h"
#include "emulator/sample_curves.h"

namespace vs {
using logger_memory::kBlockSize;

ArchivePlan DeploymentPlan(const EmulatorConfig& config, int number) {
    const DeploymentConfig& d = config.archives[number];
    ArchivePlan plan;
    plan.memorySize = config.memorySize;
    plan.serialNumber = config.serialNumber;
    plan.level = config.level;
    plan.deviceType = 8;
    plan.configChannels = config.configChannels & 0x0F;
    plan.loggerText = config.loggerText;
    plan.preset = d.preset;
    plan.deployment = d.deployment;
    plan.startTime = d.startTime;
    plan.interval = d.interval;
    plan.description = d.description;
    plan.channelEnable = d.channelEnable & plan.configChannels;

    const std::uint32_t memory = config.memorySize;
    const std::uint32_t header = HeaderSizeFor(memory);
    const auto sampleSize = static_cast<std::uint32_t>(std::popcount(plan.channelEnable));
    // One byte per enabled channel, so a channelEnable of 0x05 gives samples of 2 bytes. With no
    // channel enabled there are no slots, which also avoids a division by zero.
    const std::uint32_t slots = sampleSize ? (memory - header) / sampleSize : 0;
    if (d.wrapped && d.wrapCount > 0 && slots > 1) {
        // The ring is full; the marker sits in one slot, the oldest kept sample in the next.
        const std::uint32_t markerSlot = d.wrapMarkerSlot % slots;
        plan.wrapMode = true;
        plan.wrapCount = d.wrapCount;
        plan.wrapMarker = header + markerSlot * sampleSize;
        // Samples lost to earlier passes: with 100 slots, wrapCount 3 and marker slot 7, that is 2
        // * 100 + 7 = 207.
        const std::uint32_t overwritten = (d.wrapCount - 1u) * slots + markerSlot;
        plan.samples = GenerateSamples(d, overwritten, RingSampleCount(memory, sampleSize));
        plan.usedBlocks = static_cast<std::uint8_t>(std::min(memory / kBlockSize - 1, 255u));
    } else {
        // Room for the samples and the end marker behind them.
        const std::uint32_t fits = sampleSize ? (memory - header - 1) / sampleSize : 0;
        const std::uint32_t count = std::min(d.sampleCount, fits);
        plan.samples = GenerateSamples(d, 0, count);
        const std::uint32_t used = header + count * sampleSize + 1;
        // Rounds up to whole blocks and leaves one out: a 256-byte header, 100 samples of 2 bytes
        // and the end marker make 457 bytes, 2 blocks, stored as 1.
        plan.usedBlocks = static_cast<std::uint8_t>((used + kBlockSize - 1) / kBlockSize - 1);
    }
    return plan;
}

std::optional<std::uint8_t> EmptySlotFill(const EmulatorConfig& config, int number) {
    // Erased wins when a slot has its bit in both masks.
    if (config.erasedArchives & (1u << number))
        return std::uint8_t{0xFF};
    if (config.clearedArchives & (1u << number))
        return std::uint8_t{0x00};
    return std::nullopt;
}

LoggerArchives BuildLoggerArchives(const EmulatorConfig& config) {
    LoggerArchives archives;
    for (int n = 0; n < kArchiveCount; ++n) {
        if (const auto fill = EmptySlotFill(config, n)) {
            // Nothing recorded: no file to save, the whole memory one value.
            archives[n].memory.assign(config.memorySize, *fill);
            archives[n].headerSize = HeaderSizeFor(config.memorySize);
        } else {
            archives[n] = BuildArchive(DeploymentPlan(config, n));
        }
    }
    return archives;
}

}  // namespace vs
