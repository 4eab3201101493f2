// The archive image of a TOVIK R41 deployment: the 256-byte launch header followed by the
// recorded samples, byte for byte as they lie in the logger's memory (and in a .dtf file).
//
// Header layout (big-endian):
//   0 serial(4)  4 level word(2)  6 type word(2)  8 configuration  9 logger text(41)
//   50 sensor-present  51 layout block(131)  182 checksum of 0..181 (2)  184 deployment(2)
//   186 start time, s from 1980 (4)  190 ~start delay (3)  193 channel-enable/wrap
//   194 -interval in half-seconds (2)  196 used blocks  197 sensor ids(4)
//   201 description(41)  242 wrap count(2)
// Samples follow at headerSize (244 or 248); the first zero byte after the header is the end
// marker (the only zero of a wrapped ring).
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "image/data_image.h"
#include "image/header_layout.h"
#include "sensors/channel_layout.h"

namespace vs {

// Where the end marker lies, for what a reader says about an image. The logger writes its
// marker on a sample boundary; an image whose marker lies otherwise is read as far as the
// bytes allow, and the reader says what is odd about it.
enum class MarkerPlacement {
    kOnGrid,   // as the logger writes it, or an unwrapped memory filled to its end
    kMissing,  // a wrapped ring with no marker: its oldest sample cannot be found, so the
               // image holds no samples (its header is read as usual)
    kOffGrid,  // not on a sample boundary: samples are counted from the marker as usual; a
               // ring's sample that reaches the end of memory goes on at the header's end,
               // byte by byte, and an unwrapped image leaves out the bytes before the marker
               // that are no whole sample
};

class LoggerImage : public DataImage {
public:
    // Slots of an expanded sample: the four logger channels and a fifth that is always 0.
    static constexpr std::size_t kExpandedSampleSize = 5;

    LoggerImage();
    ~LoggerImage() override;

    bool SampleFlag(std::uint32_t index) const override;
    // Sample times are arithmetic only and answer for any index (the list shows the end time as
    // the time of sample PointCount).
    void SampleTime(std::uint32_t index, std::time_t& time,
                    std::uint8_t& halfSecond) const override;
    std::uint32_t SampleHalfSeconds(std::uint32_t index) const override;
    // 0.0 for an index at or above PointCount, a measurement the layout does not have, or a
    // sample that would lie outside the received bytes.
    float SampleValue(std::uint32_t index, std::uint32_t measurement) const override;
    // Every measurement of sample `index` at once, measurement m into values[m] (as
    // SampleValue gives it; 0.0 past the layout's measurements or the image's samples).
    void SampleValues(std::uint32_t index, std::span<float> values) const;
    // The packed bytes of sample `index`, one per enabled channel, as the readers take them
    // (a ring's sample may go on after the header); empty when they are not all among the
    // received bytes.
    struct PackedBytes {
        std::array<std::uint8_t, kExpandedSampleSize - 1> bytes{};
        std::uint8_t size = 0;
        bool empty() const { return size == 0; }
        const std::uint8_t* begin() const { return bytes.data(); }
        const std::uint8_t* end() const { return bytes.data() + size; }
    };
    PackedBytes SampleBytes(std::uint32_t index) const;
    // Over first..last, both included, with last limited to the final sample; a first index
    // at or above PointCount gives 0 for everything.
    void ValueRangeFlagged(std::uint32_t first, std::uint32_t last, std::uint32_t measurement,
                           float& minimum, float& maximum, std::uint8_t& minimumFlag,
                           std::uint8_t& maximumFlag) const override;
    void ValueRange(std::uint32_t first, std::uint32_t last, std::uint32_t measurement,
                    float& minimum, float& maximum) const override;
    std::uint32_t PointCount() const override;
    std::uint32_t FullPointCount() const override;
    std::uint32_t EndMarker() const override { return endMarker_; }
    std::time_t StartTime() const override;
    std::uint16_t WrapCount() const override;
    bool WrapMode() const override;
    const char* Description() const override;
    const char* LoggerText() const override;
    // Takes a copy of a .dtf image. Whatever buffer the image held is dropped first, so a
    // failed load leaves the image without a buffer and with UsedLength 0.
    ResultCode LoadImage(const std::uint8_t* bytes, std::size_t length) override;
    std::uint32_t SerialNumber() const override;
    std::uint16_t LevelWord() const override;
    std::uint16_t TypeWord() const override;
    std::uint32_t MemorySize() const override;

    std::uint16_t ChannelSlotCount() const { return 5; }
    std::uint16_t ConfigChannelCount() const;
    std::uint16_t SampleSize() const;
    bool IsWrapped() const { return wrapped_ != 0; }
    void ComputeIndexOffset();
    std::uint32_t ComputedChecksum() const;
    std::uint32_t FullPointCountFor(std::uint16_t sampleSize) const;
    // `expandedSample` is kExpandedSampleSize bytes, one per slot.
    float RecordValue(std::uint32_t measurement, const std::uint8_t* expandedSample) const;
    void FormatRecordValue(char* out, std::size_t outSize, std::uint32_t measurement,
                           const std::uint8_t* expandedSample) const;
    std::uint8_t ConfigByte() const;
    bool ConfigBit(int i) const;
    std::uint8_t GroupedFlags() const;
    bool IsGrouped(int channel) const;
    const std::uint8_t* LayoutBlock() const { return headerCopy_.data() + header::kLayoutBlock; }
    std::uint16_t StoredChecksum() const;
    std::uint16_t DeploymentNumber() const;
    std::uint32_t RawStartTime() const;
    std::time_t SetStartTime(std::time_t t);
    std::uint32_t StartDelay() const;
    std::uint32_t SetStartDelay(std::uint32_t halfSeconds);
    std::uint8_t ChannelFlags() const;
    std::uint8_t SetChannelFlags(std::uint8_t flags);
    bool IsChannelEnabled(int channel) const;
    bool EnableChannel(int channel, bool on);
    bool SetWrapMode(bool on);
    std::uint32_t Interval() const;
    std::uint32_t SetInterval(std::uint32_t halfSeconds);
    std::uint8_t UsedBlocks() const;
    std::uint8_t SetUsedBlocks(std::uint8_t blocks);
    const char* SetDescription(const char* text);
    std::uint16_t SetWrapCount(std::uint16_t count);
    void StoreChecksum();
    // Launch parameters for the next deployment, starting `leadSeconds` after now (plus the
    // start delay). The second form takes the clock reading, for tests.
    void PrepareRelaunch(std::int16_t leadSeconds);
    void PrepareRelaunch(std::int16_t leadSeconds, std::time_t now);
    void SetEndMarker(std::uint32_t offset) { endMarker_ = offset; }
    ResultCode DecodeHeader();
    // Where the marker lies, once the image is complete (LoadImage, or a retrieval's end).
    MarkerPlacement EndMarkerPlacement() const;
    // Bytes between the last whole sample and the marker of an unwrapped image: 0 when the
    // marker is on a sample boundary.
    std::uint32_t BytesBeforeMarker() const;

    // The header as received; every header accessor reads and writes here. The two texts are
    // taken from it by DecodeHeader (and SetDescription), like the layout and the sizes.
    std::uint8_t* HeaderCopy() { return headerCopy_.data(); }
    const std::uint8_t* HeaderCopy() const { return headerCopy_.data(); }
    std::uint32_t HeaderSize() const { return headerSize_; }
    std::uint32_t IndexOffset() const { return indexOffset_; }
    const ChannelLayout* Layout() const { return layout_.get(); }

private:
    ResultCode RebuildLayout();
    void RefreshTexts();
    // The `sampleSize` packed bytes of sample `index` into `packed`, or false when they are
    // not all among the received bytes.
    bool PackedSample(std::uint32_t index, std::uint16_t sampleSize, std::uint8_t* packed) const;
    std::uint32_t PointCountFor(std::uint16_t sampleSize) const;
    std::uint8_t SensorIdentifier(int channel) const;
    // `channelFlags` is the channel-enable byte, read once per sample by the caller.
    void ExpandSample(const std::uint8_t* packed, std::uint8_t channelFlags,
                      std::uint8_t* expanded) const;
    float EvaluateMeasurement(const std::uint8_t* expanded, std::uint32_t measurement) const;
    float ConvertMeasurement(const std::uint8_t* expanded, const Measurement& measurement) const;
    void BuildByteValues();

    std::array<std::uint8_t, header::kBlockSize> headerCopy_{};
    std::uint32_t headerSize_ = 0;
    std::uint32_t endMarker_ = 0;
    std::uint16_t wrapped_ = 0;
    std::uint32_t indexOffset_ = 0;
    std::unique_ptr<ChannelLayout> layout_;
    // Per measurement of the layout, the values of a one-channel measurement for each of the
    // 256 sample bytes; none for measurements of several channels.
    std::vector<std::optional<std::array<float, 256>>> byteValues_;
    // Zero-terminated copies: the logger text may fill its 41 bytes, and the description's
    // field is read as if offset 241 were 0 without that byte of the header being changed.
    std::array<char, 42> loggerText_{};
    std::array<char, 41> description_{};
};

}  // namespace vs
