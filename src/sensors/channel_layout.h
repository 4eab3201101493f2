// The decoded channel layout of an archive: which sensor each channel carries and which
// measurements its enabled channels yield, from the header's 131-byte layout block and the
// built-in sensor catalogue. Decoding never reads past the block area it is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "core/result_code.h"
#include "sensors/conversion.h"
#include "sensors/layout_entries.h"
#include "sensors/sensor_catalogue.h"

namespace vs {

// What the caller knows about its channels (the archive image passes five: the four logger
// channels and the always-enabled fifth slot).
struct ChannelDescription {
    static constexpr std::size_t kMaxChannels = 16;
    std::uint16_t channelCount = 0;
    std::uint16_t grouped[kMaxChannels] = {};
    std::uint16_t sensorIdentifier[kMaxChannels] = {};
    std::uint16_t enabled[kMaxChannels] = {};
};

struct LayoutChannel {
    std::uint16_t reference = 0;    // group number (grouped) or sensor-type number
    std::uint16_t sensorIndex = 0;  // final sensor-type number after linking
    std::uint16_t grouped = 0;
    std::uint16_t enabled = 0;
    const SensorType* sensor = nullptr;
};

struct Measurement {
    std::uint16_t definitionIndex = 0;  // number of the matched measurement definition
    std::uint16_t inputCount = 0;
    std::vector<std::uint16_t> inputChannels;
    std::string_view quantity;
    std::string_view unit;  // as the catalogue writes it: "*" stands for the degree sign
    ConversionFn conversion = nullptr;
    std::uint16_t minParamLength = 0;
    std::uint16_t conversionInputCount = 0;
    std::uint16_t paramLength = 0;
    std::vector<std::uint8_t> params;
};

class ChannelLayout {
public:
    ChannelLayout();
    // Decodes against another catalogue than the built-in one; it must outlive the layout.
    explicit ChannelLayout(const SensorCatalogue& catalogue);
    ~ChannelLayout();
    ChannelLayout(const ChannelLayout&) = delete;
    ChannelLayout& operator=(const ChannelLayout&) = delete;

    // Decodes `block` (the block area, `length` bytes: 131 in an archive header). The block
    // must outlive the layout: local names and parameter bytes are referred to in place.
    // Returns 0, 28 or 29 (or 28 from the catalogue self-test). Called once per object.
    ResultCode Decode(const std::uint8_t* block, std::size_t length,
                      const ChannelDescription& description, std::uint16_t requiredVersion);
    void Release();

    std::uint16_t BytesConsumed() const { return bytesConsumed_; }
    std::uint16_t BlockVersion() const { return blockVersion_; }
    std::uint16_t SetIndex() const { return setIndex_; }
    std::uint16_t ChannelCount() const { return static_cast<std::uint16_t>(channels_.size()); }
    const LayoutChannel& Channel(std::size_t i) const { return channels_.at(i); }
    std::uint16_t MeasurementCount() const {
        return static_cast<std::uint16_t>(measurements_.size());
    }
    const Measurement& GetMeasurement(std::size_t i) const { return measurements_.at(i); }

private:
    struct Tables;

    ResultCode ParseBlock(const std::uint8_t* block, std::size_t length,
                          const ChannelDescription& description);
    ResultCode LinkTables();
    ResultCode BuildMeasurements();
    bool MatchAt(const MeasurementDef& definition, std::size_t start,
                 std::vector<std::uint16_t>* inputs) const;
    std::uint16_t KindCode(std::size_t channel) const {
        return channels_[channel].sensor->kindCode;
    }

    const SensorCatalogue* catalogue_;
    std::uint16_t bytesConsumed_ = 0;
    std::uint16_t blockVersion_ = 0;
    std::uint16_t requiredVersion_ = 0;
    std::uint16_t supportedVersion_ = 2;
    std::uint16_t setIndex_ = 0;
    std::vector<LayoutChannel> channels_;
    std::vector<Measurement> measurements_;
    // The lists in force (catalogue entries first, then local ones) and the local counts; see
    // channel_layout.cpp.
    std::unique_ptr<Tables> tables_;
};

}  // namespace vs
