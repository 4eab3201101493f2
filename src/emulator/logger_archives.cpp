#include "emulator/logger_archives.h"

#include <algorithm>
#include <bit>

#include "emulator/sample_curves.h"

namespace vs {
namespace {

constexpr std::uint32_t kBlockSize = 256;

}  // namespace

ArchiveSpec DeploymentSpec(const EmulatorConfig& config, int number) {
    const DeploymentConfig& d = config.archives[number];
    ArchiveSpec spec;
    spec.memorySize = config.memorySize;
    spec.serialNumber = config.serialNumber;
    spec.level = config.level;
    spec.deviceType = 8;
    spec.configChannels = config.configChannels & 0x0F;
    spec.loggerText = config.loggerText;
    spec.preset = d.preset;
    spec.deployment = d.deployment;
    spec.startTime = d.startTime;
    spec.interval = d.interval;
    spec.description = d.description;
    spec.channelEnable = d.channelEnable & spec.configChannels;

    const std::uint32_t memory = config.memorySize;
    const std::uint32_t header = HeaderSizeFor(memory);
    const auto sampleSize = static_cast<std::uint32_t>(std::popcount(spec.channelEnable));
    const std::uint32_t slots = sampleSize ? (memory - header) / sampleSize : 0;
    if (d.wrapped && d.wrapCount > 0 && slots > 1) {
        // The ring is full; the marker sits in one slot, the oldest kept sample in the next.
        const std::uint32_t markerSlot = d.wrapMarkerSlot % slots;
        spec.wrapMode = true;
        spec.wrapCount = d.wrapCount;
        spec.wrapMarker = header + markerSlot * sampleSize;
        const std::uint32_t overwritten = (d.wrapCount - 1u) * slots + markerSlot;
        spec.samples = GenerateSamples(d, overwritten, RingSampleCount(memory, sampleSize));
        spec.usedBlocks = static_cast<std::uint8_t>(std::min(memory / kBlockSize - 1, 255u));
    } else {
        // Room for the samples and the end marker behind them.
        const std::uint32_t fits = sampleSize ? (memory - header - 1) / sampleSize : 0;
        const std::uint32_t count = std::min(d.sampleCount, fits);
        spec.samples = GenerateSamples(d, 0, count);
        const std::uint32_t used = header + count * sampleSize + 1;
        spec.usedBlocks = static_cast<std::uint8_t>((used + kBlockSize - 1) / kBlockSize - 1);
    }
    return spec;
}

LoggerArchives BuildLoggerArchives(const EmulatorConfig& config) {
    LoggerArchives archives;
    for (int n = 0; n < kArchiveCount; ++n) {
        archives[n] = BuildArchive(DeploymentSpec(config, n));
    }
    return archives;
}

}  // namespace vs
