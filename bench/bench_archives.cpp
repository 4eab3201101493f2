/*
 * Builds archives in memory for the benchmarks from a fixed table of presets. FullArchive fills a
 * plan from one preset, works out the sample count from the memory size and the number of enabled
 * channels, has Readings make up that many samples and hands the plan to BuildArchive. The
 * readings are sums of sine waves, not random numbers, so the same arguments give the same
 * samples.
 */
#include "bench_archives.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <vector>

namespace vs::bench {

namespace {

constexpr BenchPreset kPresets[] = {
    {0, 0x0F, "Bench Test File 1"},        {1, 0x0F, "Bench Test File 2"},
    {2, 0x01, "Battery for Tovik Porvex"}, {3, 0x0F, "R41 Velo Temp/Temp"},
    {4, 0x0F, "R41 Velo Temp/RH"},         {5, 0x0F, "R41 Velo Temp/OnBoard RH"},
    {6, 0x0F, "Full Macro Sensor List"},
};

// Eight seconds between samples: a day is 10800 of them.
constexpr std::uint16_t kIntervalHalfSeconds = 16;
constexpr double kSamplesPerDay = 10800.0;

// Sample bytes are never 0 (that is the end marker).
std::vector<std::uint8_t> Readings(std::size_t count, unsigned sampleSize) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(count * sampleSize);
    for (std::size_t i = 0; i < count; ++i) {
        const double day = 2.0 * std::numbers::pi * static_cast<double>(i) / kSamplesPerDay;
        const double ripple = 2.0 * std::numbers::pi * static_cast<double>(i) / 97.0;
        for (unsigned c = 0; c < sampleSize; ++c) {
            // The two waves reach at most 82 either side of 128, so values stay within 46 to 210;
            // the clamp keeps larger amplitudes from producing the end marker.
            const double v = 128.0 + 70.0 * std::sin(day + c) + 12.0 * std::sin(ripple + 2.0 * c);
            bytes.push_back(static_cast<std::uint8_t>(std::clamp(std::lround(v), 1L, 255L)));
        }
    }
    return bytes;
}

}  // namespace

std::span<const BenchPreset> BenchPresets() {
    return kPresets;
}

BuiltArchive FullArchive(const BenchPreset& preset, bool wrapped, std::uint32_t memorySize) {
    ArchivePlan plan;
    plan.memorySize = memorySize;
    plan.preset = preset.preset;
    plan.channelEnable = preset.channelEnable;
    plan.interval = kIntervalHalfSeconds;
    plan.description = preset.label;
    const auto sampleSize = static_cast<unsigned>(std::popcount(preset.channelEnable & 0x0Fu));
    const std::uint32_t slots = RingSampleCount(memorySize, sampleSize);
    plan.samples = Readings(slots, sampleSize);
    if (wrapped) {
        plan.wrapMode = true;
        plan.wrapCount = 2;
        // slots / 2 is rounded down before it is multiplied, so the marker lands between samples:
        // 5 slots of 4 bytes put it 8 bytes past the header.
        plan.wrapMarker = HeaderSizeFor(memorySize) + slots / 2 * sampleSize;
    }
    return BuildArchive(plan);
}

}  // namespace vs::bench
