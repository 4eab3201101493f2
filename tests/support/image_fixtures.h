// Archive images for tests: sample bytes, ready-made archive plans, a layout whose values are
// the sample bytes themselves, and the one way the tests load an image.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/result_code.h"
#include "image/archive_builder.h"
#include "image/logger_image.h"

namespace vs::test {

// `count` packed samples of `sampleSize` bytes, never 0, varied from sample to sample and
// from channel to channel; `seed` gives another sequence.
std::vector<std::uint8_t> SampleBytes(std::size_t count, unsigned sampleSize, unsigned seed = 0);

// An unwrapped archive of `count` samples (SampleBytes) for the channels in `channelEnable`.
ArchivePlan UnwrappedPlan(std::uint32_t memorySize, std::uint8_t channelEnable, std::size_t count);

// A wrapped archive whose ring is full (SampleBytes), filled `wrapCount` times, with its end
// marker at sample slot `markerSlot` (offset headerSize + markerSlot * sample size).
ArchivePlan WrappedPlan(std::uint32_t memorySize, std::uint8_t channelEnable,
                        std::uint16_t wrapCount, std::uint32_t markerSlot);

// A full memory of the default preset (temperatures in °C and °F, humidity, the battery on
// the empty slot) with a slow cycle and one spike at sample kSpikeSample, deployment 7,
// "Greenhouse", every 5 minutes. `samples` samples; none given: every slot of the memory but
// the end marker's.
inline constexpr std::uint32_t kSpikeSample = 4321;
ArchivePlan CyclePlan(std::uint32_t memorySize = 65536,
                      std::optional<std::size_t> samples = std::nullopt);

// A layout block under which measurement j is the sample byte of the j-th recording channel
// (one raw-count measurement per enabled channel 0-3), so values show where samples lie.
std::vector<std::uint8_t> RawByteLayoutBlock();

// Loads `bytes` into a new image. With `result`, the image whatever the outcome and the code
// in *result; without, nothing when the bytes do not load.
std::unique_ptr<LoggerImage> LoadBytes(std::span<const std::uint8_t> bytes,
                                       ResultCode* result = nullptr);
// Loads the archive's file (its first usedLength bytes), as LoadBytes.
std::unique_ptr<LoggerImage> LoadBuilt(const BuiltArchive& archive, ResultCode* result = nullptr);
// Builds the plan's archive and loads it, as LoadBytes.
std::unique_ptr<LoggerImage> LoadBuilt(const ArchivePlan& plan, ResultCode* result = nullptr);

// Sets the header checksum of an image's bytes after they were changed.
void RefreshChecksum(std::vector<std::uint8_t>& bytes);

// Asks the image every read question over all its samples and measurements (and a few
// beyond them); the sum keeps the work from being optimised away. For hostile inputs.
double TouchEverything(const LoggerImage& image);

// The value as printf's "%g" writes it: what the export's own formatting must match.
std::string PrintfG(double value);

}  // namespace vs::test
