// Full 64 KB archives for the benchmarks: one per preset layout, recording on every channel
// the preset can use, with readings that move the way a deployment's do (a daily cycle and a
// faster ripple), so that the conversions see ordinary values rather than one constant.
#pragma once

#include <cstdint>
#include <span>

#include "image/archive_builder.h"

namespace vs::bench {

struct BenchPreset {
    int preset;                  // preset layout entry
    std::uint8_t channelEnable;  // recording channels, bits 0-3
    const char* label;
};

// The seven presets. "Battery for Tovik Porvex" describes a single channel: read with the
// image's five channels its local set comes out empty, so it decodes to no measurement and
// records on channel 0 only.
std::span<const BenchPreset> BenchPresets();

inline constexpr std::uint32_t kFullMemory = 65536;

// The memory full: an unwrapped archive whose samples fill every slot but the end marker's,
// or a ring filled twice with its marker in the middle.
BuiltArchive FullArchive(const BenchPreset& preset, bool wrapped = false,
                         std::uint32_t memorySize = kFullMemory);

}  // namespace vs::bench
