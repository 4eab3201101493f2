// The logger records on: while a deployment runs, each sample interval adds a sample at the
// end marker, which moves on by one sample. A memory in wrap mode goes on round its ring once
// it is full, overwriting its oldest sample each time and counting the rounds in the header's
// wrap count; one without wrap mode stops recording when it is full. The header's used-block
// count follows the samples; nothing inside the header checksum changes.
#pragma once

#include <cstdint>

#include "emulator/emulator_config.h"
#include "image/archive_builder.h"

namespace vs {

// The samples a deployment has recorded since its start, as its memory shows them.
std::uint64_t RecordedSamples(const BuiltArchive& archive);

// `archive` after `count` more samples of `deployment` (whose curves, start and interval they
// follow); `deployment` is brought up to date with the memory. Returns the samples added.
std::uint32_t RecordSamples(BuiltArchive& archive, DeploymentConfig& deployment,
                            std::uint32_t count);

}  // namespace vs
