#include "emulator/deployment_cycle.h"

#include <algorithm>

#include "core/byte_order.h"
#include "emulator/logger_model.h"

namespace vs {

namespace {

// Header offsets as the logger keeps them (its own copies, so that the emulator stays an
// independent check of the client).
constexpr std::size_t kDeploymentOffset = 184;
constexpr std::size_t kStartTimeOffset = 186;
constexpr std::size_t kChannelEnableOffset = 193;
constexpr std::size_t kIntervalOffset = 194;
constexpr std::size_t kDescriptionOffset = 201;
constexpr std::size_t kDescriptionLength = 40;
constexpr std::uint8_t kFreshMemory = 0xA5;

std::uint8_t Parameter(std::span<const std::uint8_t, kLaunchParameterCount> parameters,
                       std::size_t offset) {
    return parameters[offset - kLaunchParameterOffset];
}

}  // namespace

std::uint8_t NextArchiveSlot(std::uint8_t current) {
    return static_cast<std::uint8_t>((current + 1) % kArchiveCount);
}

BuiltArchive LaunchedArchive(const BuiltArchive& current,
                             std::span<const std::uint8_t, kLaunchParameterCount> parameters) {
    BuiltArchive next;
    next.memory.assign(current.memory.size(), kFreshMemory);
    next.headerSize = current.headerSize;
    if (current.memory.size() <= next.headerSize)
        return next;
    std::copy_n(current.memory.begin(), kLaunchParameterOffset, next.memory.begin());
    std::copy(parameters.begin(), parameters.end(), next.memory.begin() + kLaunchParameterOffset);
    WriteU16BE(next.memory.data() + kDeploymentOffset,
               ReadU16BE(current.memory.data() + kDeploymentOffset) + 1u);
    next.memory[next.headerSize] = 0;
    next.endMarker = next.headerSize;
    next.usedLength = next.headerSize + 1;
    return next;
}

DeploymentConfig LaunchedDeployment(
    const DeploymentConfig& current,
    std::span<const std::uint8_t, kLaunchParameterCount> parameters) {
    DeploymentConfig next = current;
    next.deployment = static_cast<std::uint16_t>(current.deployment + 1);
    next.startTime = ReadU32BE(&parameters[kStartTimeOffset - kLaunchParameterOffset]);
    next.interval = static_cast<std::uint16_t>(
        0x10000 - ReadU16BE(&parameters[kIntervalOffset - kLaunchParameterOffset]));
    next.channelEnable = Parameter(parameters, kChannelEnableOffset) & 0x0F;
    next.wrapped = false;
    next.sampleCount = 0;
    const auto* text = &parameters[kDescriptionOffset - kLaunchParameterOffset];
    next.description.assign(reinterpret_cast<const char*>(text),
                            std::find(text, text + kDescriptionLength, 0) - text);
    return next;
}

void LoggerModel::StartLaunchedDeployment() {
    const std::uint8_t current = config_.currentArchive % kArchiveCount;
    const std::uint8_t next = NextArchiveSlot(current);
    const std::span<const std::uint8_t, kLaunchParameterCount> parameters(uploaded_.data(),
                                                                          kLaunchParameterCount);
    archives_[next] = LaunchedArchive(archives_[current], parameters);
    config_.archives[next] = LaunchedDeployment(config_.archives[current], parameters);
    config_.currentArchive = next;
    recording_ = true;
    Trace("launched deployment %u in archive %u", config_.archives[next].deployment, next);
}

}  // namespace vs
