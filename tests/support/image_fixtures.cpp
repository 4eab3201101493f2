/*
 * Makes archive plans with predictable sample bytes, loads the resulting images and queries them.
 * The plan functions fill an ArchivePlan; LoadBuilt takes it through BuildArchive and File to
 * LoadBytes, which creates the image. RefreshChecksum recomputes the header sum when bytes were
 * altered before loading, and TouchEverything runs the read methods over a loaded image. The
 * functions share no mutable state, so equal arguments give equal plans.
 */
#include "support/image_fixtures.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>

namespace vs::test {

namespace {

// The 16-bit sum of bytes 0 to 181 is stored here, in bytes 182 and 183.
constexpr std::size_t kChecksumOffset = 182;

// Each of the low four bits stands for one byte per sample: 0x0F gives 4, 0x05 gives 2. Higher
// bits are ignored.
unsigned SampleSizeOf(std::uint8_t channelEnable) {
    unsigned n = 0;
    for (int i = 0; i < 4; ++i)
        n += (channelEnable >> i) & 1;
    return n;
}

}  // namespace

std::vector<std::uint8_t> SampleBytes(std::size_t count, unsigned sampleSize, unsigned seed) {
    std::vector<std::uint8_t> bytes(count * sampleSize);
    for (std::size_t i = 0; i < count; ++i) {
        for (unsigned c = 0; c < sampleSize; ++c) {
            // The remainder is 0 to 254, so adding 1 keeps the byte within 1 to 255. With seed 0,
            // sample 6 of channel 1 is 1 + (222 + 101) % 255 = 69.
            bytes[i * sampleSize + c] =
                static_cast<std::uint8_t>(1 + (i * 37 + c * 101 + seed * 13) % 255);
        }
    }
    return bytes;
}

ArchivePlan UnwrappedPlan(std::uint32_t memorySize, std::uint8_t channelEnable, std::size_t count) {
    ArchivePlan plan;
    plan.memorySize = memorySize;
    plan.channelEnable = channelEnable;
    plan.samples = SampleBytes(count, SampleSizeOf(channelEnable));
    return plan;
}

ArchivePlan WrappedPlan(std::uint32_t memorySize, std::uint8_t channelEnable,
                        std::uint16_t wrapCount, std::uint32_t markerSlot) {
    const unsigned s = SampleSizeOf(channelEnable);
    ArchivePlan plan;
    plan.memorySize = memorySize;
    plan.channelEnable = channelEnable;
    plan.wrapMode = true;
    plan.wrapCount = wrapCount;
    // The marker is a byte offset into the memory, not a slot number: with four channels, slot 10
    // lies 40 bytes past the header.
    plan.wrapMarker = HeaderSizeFor(memorySize) + markerSlot * s;
    plan.samples = SampleBytes(RingSampleCount(memorySize, s), s);
    return plan;
}

ArchivePlan CyclePlan(std::uint32_t memorySize, std::optional<std::size_t> samples) {
    ArchivePlan plan;
    plan.memorySize = memorySize;
    plan.channelEnable = 0x0F;
    plan.interval = 600;  // 5 minutes
    plan.description = "Greenhouse";
    plan.deployment = 7;
    // All four channels are enabled, so a sample is 4 bytes; by default the count is what the ring
    // holds at that size.
    const std::size_t count = samples.value_or(RingSampleCount(memorySize, 4));
    for (std::size_t i = 0; i < count; ++i) {
        for (int channel = 0; channel < 4; ++channel) {
            // One cycle takes 288 samples, a day at 5 minutes each, and each channel runs one
            // radian ahead of the one before. Values stay within 68 to 188: sample 0 is 128 on
            // channel 0 and 178 on channel 1.
            const double phase = i / 288.0 * 6.283 + channel;
            plan.samples.push_back(static_cast<std::uint8_t>(128 + 60 * std::sin(phase)));
        }
    }
    // 250 lies above the wave's peak of 188, so the spike is the highest value. Only channel 0
    // gets it, at byte 17284; a shorter plan has no such sample and goes without.
    if (count > kSpikeSample)
        plan.samples[kSpikeSample * 4] = 250;
    return plan;
}

// Version 2, one local definition, the local set; channels 0-3 carry temperature sensors
// (kind 1) and the fifth slot the battery (kind 5); the set's only member is the local
// definition: one input of kind 1, "Raw AtoD", no unit, raw count, no parameters.
std::vector<std::uint8_t> RawByteLayoutBlock() {
    return {0x02, 0x01, 0x00, 0x81, 0x81, 0x81, 0x81, 0x85,
            0x01, 0x00, 0x01, 0x01, 0x89, 0x80, 0x0B, 0x00};
}

std::unique_ptr<LoggerImage> LoadBytes(std::span<const std::uint8_t> bytes, ResultCode* result) {
    auto image = std::make_unique<LoggerImage>();
    const ResultCode r = image->LoadImage(bytes.data(), bytes.size());
    if (result != nullptr) {
        *result = r;
        return image;
    }
    // The move must be explicit, because a conditional expression does not move a local by itself
    // and a unique_ptr cannot be copied.
    return r == rc::kOk ? std::move(image) : nullptr;
}

std::unique_ptr<LoggerImage> LoadBuilt(const BuiltArchive& archive, ResultCode* result) {
    const std::vector<std::uint8_t> file = archive.File();
    return LoadBytes(file, result);
}

std::unique_ptr<LoggerImage> LoadBuilt(const ArchivePlan& plan, ResultCode* result) {
    return LoadBuilt(BuildArchive(plan), result);
}

void RefreshChecksum(std::vector<std::uint8_t>& bytes) {
    // Bytes too short to hold both checksum bytes are left unchanged.
    if (bytes.size() < kChecksumOffset + 2)
        return;
    unsigned sum = 0;
    for (std::size_t i = 0; i < kChecksumOffset; ++i)
        sum += bytes[i];
    // High byte first. The sum is at most 182 * 255 = 46410, so it fits 16 bits; 0x1234 is stored
    // as 12 34.
    bytes[kChecksumOffset] = static_cast<std::uint8_t>(sum >> 8);
    bytes[kChecksumOffset + 1] = static_cast<std::uint8_t>(sum);
}

double TouchEverything(const LoggerImage& image) {
    double sum = image.PointCount() + image.FullPointCount() + image.EndMarker() +
                 image.UsedLength() + static_cast<double>(image.StartTime()) + image.WrapCount() +
                 image.SerialNumber() + image.DeploymentNumber() + image.IndexOffset();
    sum += std::strlen(image.Description()) + std::strlen(image.LoggerText());
    const std::uint32_t points = image.PointCount();
    const std::uint32_t measurements =
        image.Layout() != nullptr ? image.Layout()->MeasurementCount() : 0;
    // Both loops run past their counts on purpose, to ask for indexes out of range too. Without a
    // layout, measurement 0 is still asked for.
    for (std::uint32_t i = 0; i <= points + 1; ++i) {
        std::time_t t = 0;
        std::uint8_t half = 0;
        image.SampleTime(i, t, half);
        sum += static_cast<double>(t) + half + image.SampleHalfSeconds(i) + image.SampleFlag(i);
        for (std::uint32_t m = 0; m <= measurements; ++m)
            sum += image.SampleValue(i, m);
    }
    for (std::uint32_t m = 0; m <= measurements; ++m) {
        float lo = 0, hi = 0;
        std::uint8_t loFlag = 0, hiFlag = 0;
        // Every sample was asked above; here the ends of the range matter.
        const std::uint32_t tail = points > 3 ? points - 3 : 0;
        // The start is clamped to 0 for three points or fewer, since the unsigned subtraction
        // would wrap. The end is the largest index there is, far beyond the last sample.
        image.ValueRange(tail, std::numeric_limits<std::uint32_t>::max(), m, lo, hi);
        sum += lo + hi;
        image.ValueRangeFlagged(points - 2, points + 5, m, lo, hi, loFlag, hiFlag);
        sum += lo + hi + loFlag + hiFlag;
        const std::uint8_t expanded[LoggerImage::kExpandedSampleSize] = {0, 1, 128, 255, 0};
        char text[32];
        image.FormatRecordValue(text, sizeof text, m, expanded);
        sum += std::strlen(text);
    }
    return sum;
}

std::string PrintfG(double value) {
    // The longest finite result, such as -1.79769e+308, has 13 characters, so 32 are enough.
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

}  // namespace vs::test
