// What the logger does between deployments, on top of answering the retrieval: a current reading,
// C (0x43), comes a little after it was asked for; a stop, F (0x46), ends the recording; and a
// launch upload (B (0x42), the count 58 and the 58 echoed bytes, header offsets 186 to 243) starts
// a new deployment in the archive slot after the current one, overwriting the oldest archive: the
// deployment number one higher, no samples yet, and the uploaded launch parameters (start time,
// start delay, channel-enable and wrap byte, interval, used blocks, sensor identifiers,
// description, wrap count) in its header.
#pragma once

#include <cstdint>
#include <span>

#include "emulator/emulator_config.h"
#include "image/archive_builder.h"

namespace vs {

// The launch parameters of an upload: header offsets 186 to 243.
inline constexpr std::size_t kLaunchParameterOffset = 186;
inline constexpr std::size_t kLaunchParameterCount = 58;
// How long the logger takes to answer a reading request.
inline constexpr std::uint64_t kReadingDelayUs = 50000;

// The archive slot a launch records into.
std::uint8_t NextArchiveSlot(std::uint8_t current);

// The memory of the new deployment: the current archive's header (the same logger and
// channel layout), the deployment number one higher, the uploaded parameters, and the end
// marker right after the header.
BuiltArchive LaunchedArchive(const BuiltArchive& current,
                             std::span<const std::uint8_t, kLaunchParameterCount> parameters);

// The new deployment's curves: those of the current one, from the uploaded start, interval
// and channels on, with no samples.
DeploymentConfig LaunchedDeployment(
    const DeploymentConfig& current,
    std::span<const std::uint8_t, kLaunchParameterCount> parameters);

}  // namespace vs
