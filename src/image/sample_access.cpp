// Finding samples in an archive image and turning them into times and values. The logger
// writes one byte per recording channel per sample, in channel order; an unwrapped memory
// runs from the header to the end marker, a wrapped one is a ring whose oldest sample follows
// the marker. Every read is limited to the bytes the image received.
#include <algorithm>
#include <cstdio>
#include <span>

#include "image/header_layout.h"
#include "image/logger_image.h"

namespace vs {

namespace {

// The logger stores the top byte of each 16-bit reading; the band it stands for is taken at
// its middle. A zero byte (only ever the end marker) reads like 1.
std::uint16_t RawReading(std::uint8_t b) {
    return b == 0 ? 128 : static_cast<std::uint16_t>(b * 256 - 128);
}

}  // namespace

std::uint32_t LoggerImage::FullPointCountFor(std::uint16_t sampleSize) const {
    if (sampleSize == 0 || headerSize_ == 0)
        return 0;
    return (MemorySize() - headerSize_) / sampleSize - 1;
}

std::uint32_t LoggerImage::FullPointCount() const {
    return FullPointCountFor(SampleSize());
}

// Before the first data byte there are no samples to count.
std::uint32_t LoggerImage::PointCount() const {
    return PointCountFor(SampleSize());
}

std::uint32_t LoggerImage::PointCountFor(std::uint16_t s) const {
    const std::uint32_t used = UsedLength();
    if (headerSize_ == 0 || used <= headerSize_)
        return 0;
    // A ring without a marker has no oldest sample to count from.
    if (IsWrapped() && endMarker_ < headerSize_)
        return 0;
    if (used == MemorySize())
        return FullPointCountFor(s);
    if (s == 0)
        return 0;
    return (used - headerSize_ - 1) / s;
}

// Before the oldest sample kept, the logger had written WrapCount - 1 full rings and, in the
// current round, every slot before the marker's. A ring without a marker holds no samples,
// and none are counted as overwritten.
void LoggerImage::ComputeIndexOffset() {
    indexOffset_ = 0;
    const std::uint16_t s = SampleSize();
    if (!IsWrapped() || s == 0 || endMarker_ < headerSize_)
        return;
    indexOffset_ =
        (std::uint32_t{WrapCount()} - 1) * (FullPointCount() + 1) + (endMarker_ - headerSize_) / s;
}

MarkerPlacement LoggerImage::EndMarkerPlacement() const {
    if (IsWrapped() && endMarker_ < headerSize_)
        return MarkerPlacement::kMissing;
    const std::uint16_t s = SampleSize();
    if (s == 0 || endMarker_ < headerSize_ || (endMarker_ - headerSize_) % s == 0)
        return MarkerPlacement::kOnGrid;
    return MarkerPlacement::kOffGrid;
}

std::uint32_t LoggerImage::BytesBeforeMarker() const {
    const std::uint16_t s = SampleSize();
    if (IsWrapped() || s == 0 || endMarker_ < headerSize_)
        return 0;
    return (endMarker_ - headerSize_) % s;
}

bool LoggerImage::SampleFlag(std::uint32_t) const {
    return false;
}

std::uint32_t LoggerImage::SampleHalfSeconds(std::uint32_t index) const {
    return Interval() * (index + indexOffset_);
}

// Summed in 64 bits, so that a sample whose half-second count passes 2^32 (a ring that has
// wrapped many times at a long interval) still lies after the one before it.
void LoggerImage::SampleTime(std::uint32_t index, std::time_t& time,
                             std::uint8_t& halfSecond) const {
    const std::uint64_t interval = Interval();
    const std::uint64_t halves = interval * indexOffset_ + interval * index;
    time = StartTime() + static_cast<std::time_t>(halves / 2);
    halfSecond = static_cast<std::uint8_t>(halves % 2);
}

// A ring's samples follow its marker and go on after the header once they reach the end of
// memory. With the marker on a sample boundary no sample is split there; with one off it,
// the sample that reaches the end goes on after the header byte by byte, as the ring does.
bool LoggerImage::PackedSample(std::uint32_t index, std::uint16_t s, std::uint8_t* packed) const {
    if (s == 0 || index >= PointCountFor(s))
        return false;
    const std::uint64_t limit = std::min<std::uint64_t>(UsedLength(), data_.size());
    if (!IsWrapped()) {
        const std::uint64_t p = headerSize_ + std::uint64_t{s} * index;
        if (p + s > limit)
            return false;
        std::copy_n(&data_[p], s, packed);
        return true;
    }
    if (endMarker_ < headerSize_ || MemorySize() <= headerSize_)
        return false;
    const std::uint64_t ring = MemorySize() - headerSize_;
    const std::uint64_t first = endMarker_ - headerSize_ + std::uint64_t{s} * (index + 1);
    for (std::uint16_t k = 0; k < s; ++k) {
        const std::uint64_t p = headerSize_ + (first + k) % ring;
        if (p >= limit)
            return false;
        packed[k] = data_[p];
    }
    return true;
}

LoggerImage::PackedBytes LoggerImage::SampleBytes(std::uint32_t index) const {
    PackedBytes packed;
    const std::uint16_t s = SampleSize();
    if (PackedSample(index, s, packed.bytes.data()))
        packed.size = static_cast<std::uint8_t>(s);
    return packed;
}

// The channel-enable byte is read once for the sample: it gives the sample size, and which
// channel each packed byte belongs to.
float LoggerImage::SampleValue(std::uint32_t index, std::uint32_t measurement) const {
    const std::uint8_t flags = ChannelFlags();
    std::uint8_t packed[header::kChannelCount];
    if (!PackedSample(index, SampleSize(), packed))
        return 0.0f;
    std::uint8_t expanded[kExpandedSampleSize];
    ExpandSample(packed, flags, expanded);
    return EvaluateMeasurement(expanded, measurement);
}

void LoggerImage::SampleValues(std::uint32_t index, std::span<float> values) const {
    std::fill(values.begin(), values.end(), 0.0f);
    const std::uint8_t flags = ChannelFlags();
    std::uint8_t packed[header::kChannelCount];
    if (values.empty() || !PackedSample(index, SampleSize(), packed))
        return;
    std::uint8_t expanded[kExpandedSampleSize];
    ExpandSample(packed, flags, expanded);
    for (std::size_t m = 0; m < values.size(); ++m)
        values[m] = EvaluateMeasurement(expanded, static_cast<std::uint32_t>(m));
}

void LoggerImage::ExpandSample(const std::uint8_t* packed, std::uint8_t channelFlags,
                               std::uint8_t* expanded) const {
    std::fill(expanded, expanded + kExpandedSampleSize, std::uint8_t{0});
    for (int channel = 0, j = 0; channel < header::kChannelCount; ++channel) {
        if ((channelFlags >> channel) & 1u)
            expanded[channel] = packed[j++];
    }
}

// The conversion's own result code is not an error of the sample: it leaves its best value
// (a logarithm, an unrounded dew point) or nothing, and 0.0 stands for nothing.
float LoggerImage::EvaluateMeasurement(const std::uint8_t* expanded,
                                       std::uint32_t measurement) const {
    if (!layout_ || measurement >= layout_->MeasurementCount())
        return 0.0f;
    const Measurement& m = layout_->GetMeasurement(measurement);
    if (measurement < byteValues_.size() && byteValues_[measurement])
        return (*byteValues_[measurement])[expanded[m.inputChannels[0]]];
    return ConvertMeasurement(expanded, m);
}

float LoggerImage::ConvertMeasurement(const std::uint8_t* expanded, const Measurement& m) const {
    const std::uint16_t k = m.inputCount;
    if (k == 0 || k > kExpandedSampleSize || m.conversion == nullptr ||
        m.inputChannels.size() < k || m.params.size() < m.minParamLength) {
        return 0.0f;
    }
    std::uint16_t readings[kExpandedSampleSize];
    for (std::uint16_t i = 0; i < k; ++i) {
        const std::uint16_t slot = m.inputChannels[i];
        if (slot >= kExpandedSampleSize)
            return 0.0f;
        readings[i] = RawReading(expanded[slot]);
    }
    float value = 0.0f;
    (void)m.conversion(value, m.params, std::span<const std::uint16_t>(readings, k));
    return value;
}

float LoggerImage::RecordValue(std::uint32_t measurement,
                               const std::uint8_t* expandedSample) const {
    if (expandedSample == nullptr)
        return 0.0f;
    return EvaluateMeasurement(expandedSample, measurement);
}

void LoggerImage::FormatRecordValue(char* out, std::size_t outSize, std::uint32_t measurement,
                                    const std::uint8_t* expandedSample) const {
    if (out == nullptr || outSize == 0)
        return;
    std::snprintf(out, outSize, "%g",
                  static_cast<double>(RecordValue(measurement, expandedSample)));
}

void LoggerImage::ValueRange(std::uint32_t first, std::uint32_t last, std::uint32_t measurement,
                             float& minimum, float& maximum) const {
    std::uint8_t minimumFlag = 0;
    std::uint8_t maximumFlag = 0;
    LoggerImage::ValueRangeFlagged(first, last, measurement, minimum, maximum, minimumFlag,
                                   maximumFlag);
}

void LoggerImage::ValueRangeFlagged(std::uint32_t first, std::uint32_t last,
                                    std::uint32_t measurement, float& minimum, float& maximum,
                                    std::uint8_t& minimumFlag, std::uint8_t& maximumFlag) const {
    minimum = maximum = 0.0f;
    minimumFlag = maximumFlag = 0;
    const std::uint32_t count = PointCount();
    if (first >= count)
        return;
    last = std::min(last, count - 1);

    minimum = maximum = SampleValue(first, measurement);
    minimumFlag = maximumFlag = SampleFlag(first) ? 1 : 0;
    for (std::uint64_t i = first; i <= last; ++i) {
        const auto index = static_cast<std::uint32_t>(i);
        const float v = SampleValue(index, measurement);
        if (v > maximum) {
            maximum = v;
            maximumFlag = SampleFlag(index) ? 1 : 0;
        }
        if (v < minimum) {
            minimum = v;
            minimumFlag = SampleFlag(index) ? 1 : 0;
        }
    }
}

}  // namespace vs
