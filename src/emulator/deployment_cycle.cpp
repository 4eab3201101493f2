/*
 * Starts new deployments in the emulated logger and lets the current one grow.
 * StartLaunchedDeployment builds the memory of the next slot with LaunchedArchive and its settings
 * with LaunchedDeployment, then makes that slot current; RelaunchElsewhere puts together its own
 * parameters and goes the same way. Record adds samples to whichever slot is current, and
 * RecordByClock turns elapsed time into calls of Record.
 */
#include "emulator/deployment_cycle.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "core/byte_order.h"
#include "emulator/logger_memory.h"
#include "emulator/logger_model.h"
#include "emulator/recording.h"

namespace vs {

namespace {

using namespace logger_memory;

// What a memory block holds before the logger first writes it.
constexpr std::uint8_t kFreshMemory = 0xA5;

// Takes a header offset, not an index: 186 is the first uploaded byte and 243 the last, and
// nothing outside that range may be asked for.
std::uint8_t Parameter(std::span<const std::uint8_t, kLaunchParameterCount> parameters,
                       std::size_t offset) {
    return parameters[offset - kLaunchParameterOffset];
}

}  // namespace

// Slot 7 is followed by slot 0.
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
    // The zero at the end of the header is the end marker. It counts as used, so an archive
    // without samples has a used length one above its header size.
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
    // The header holds the interval as its distance below 65536: 1200 half-seconds are stored as
    // 0xFB50 (64336), and 65536 - 64336 gives 1200 again.
    next.interval = static_cast<std::uint16_t>(
        0x10000 - ReadU16BE(&parameters[kIntervalOffset - kLaunchParameterOffset]));
    next.channelEnable = Parameter(parameters, kChannelEnableOffset) & 0x0F;
    next.wrapped = false;
    next.sampleCount = 0;
    // The text ends at its first zero byte, or fills the whole field when there is none; find then
    // returns the end of the field.
    const auto* text = &parameters[kDescriptionOffset - kLaunchParameterOffset];
    next.description.assign(reinterpret_cast<const char*>(text),
                            std::find(text, text + kDescriptionLength, 0) - text);
    return next;
}

void LoggerModel::StartLaunchedDeployment(
    std::span<const std::uint8_t, kLaunchParameterCount> parameters) {
    const std::uint8_t current = config_.currentArchive % kArchiveCount;
    const std::uint8_t next = NextArchiveSlot(current);
    // A new logger's first launch keeps the logger's own identity and layout.
    archives_[next] = LaunchedArchive(IdentityArchive(), parameters);
    // Both halves of the slot, memory and settings, are derived from the deployment that is
    // ending, so currentArchive moves on only after they are in place.
    config_.archives[next] = LaunchedDeployment(config_.archives[current], parameters);
    config_.currentArchive = next;
    empty_[next] = false;
    recording_ = true;
    Trace("launched deployment %u in archive %u", config_.archives[next].deployment, next);
}

// Launches again without an upload, as if another PC had done it: the header's own launch
// parameters are reused with a later start, no used blocks and a wrap count of 0. Memory too short
// to hold the parameters means no launch.
void LoggerModel::RelaunchElsewhere() {
    const BuiltArchive& current = IdentityArchive();
    if (current.memory.size() < kLaunchParameterOffset + kLaunchParameterCount)
        return;
    std::array<std::uint8_t, kLaunchParameterCount> parameters{};
    std::copy_n(current.memory.begin() + kLaunchParameterOffset, kLaunchParameterCount,
                parameters.begin());
    // The new start lies after the last sample of the deployment that ends.
    const DeploymentConfig& d = config_.archives[config_.currentArchive % kArchiveCount];
    // The interval is in half-seconds and the start time in seconds, hence the halving. 900
    // samples at interval 1200 make 1080000 half-seconds, so the new start is 540000 + 1 seconds
    // after the old one.
    const std::uint64_t halfSeconds = RecordedSamples(current) * d.interval;
    WriteU32BE(&parameters[kStartTimeOffset - kLaunchParameterOffset],
               static_cast<std::uint32_t>(ReadU32BE(current.memory.data() + kStartTimeOffset) +
                                          halfSeconds / 2 + 1));
    parameters[kUsedBlocksOffset - kLaunchParameterOffset] = 0;
    WriteU16BE(&parameters[kWrapCountOffset - kLaunchParameterOffset], 0);
    StartLaunchedDeployment(parameters);
}

void LoggerModel::Record(std::uint32_t count) {
    const int current = config_.currentArchive % kArchiveCount;
    if (!recording_ || count == 0 || empty_[current])
        return;
    // May add fewer samples than asked for; only a real gain is traced.
    const std::uint32_t added = RecordSamples(archives_[current], config_.archives[current], count);
    if (added != 0) {
        Trace("archive %d recorded %u samples (%llu in all)", current, added,
              static_cast<unsigned long long>(RecordedSamples(archives_[current])));
    }
}

// Works from the total due since time zero, not from the last call, so uneven calls lose nothing.
// With a sample every 500 ms, a call at 1750000 us finds 3 due; if 1 was counted before, 2 are
// recorded.
void LoggerModel::RecordByClock(std::uint64_t nowUs) {
    if (config_.recordEveryMs == 0)
        return;
    // The clock runs while the logger is stopped too; only the samples are not taken then.
    const std::uint64_t due = nowUs / (std::uint64_t{config_.recordEveryMs} * 1000);
    if (due > clockSamples_) {
        const std::uint64_t count = due - clockSamples_;
        clockSamples_ = due;
        Record(static_cast<std::uint32_t>(std::min<std::uint64_t>(count, UINT32_MAX)));
    }
}

}  // namespace vs
