// The channel layout block of a header comes from the logger or from a file; together with
// the channel flags around it, it decides how many lists, links and measurements get built.
// Input: channel count (byte % 17), required version, then per channel a flag byte (bit 0
// grouped, bit 1 enabled) and a 16-bit sensor identifier, then up to 131 block bytes.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz_check.h"
#include "sensors/channel_layout.h"

namespace {

// The readings a conversion can be given: the two ends of the band and one in the middle.
constexpr std::uint16_t kReadings[3][5] = {{128, 128, 128, 128, 128},
                                           {65152, 65152, 65152, 65152, 65152},
                                           {32640, 1152, 60032, 20608, 49024}};

void WalkLayout(const vs::ChannelLayout& layout, std::uint16_t channelCount,
                std::size_t blockLength) {
    // The decoder never reads past the block it was given.
    FUZZ_CHECK(layout.BytesConsumed() <= blockLength);
    FUZZ_CHECK(layout.ChannelCount() == channelCount);
    for (std::size_t c = 0; c < layout.ChannelCount(); ++c) {
        const vs::LayoutChannel& channel = layout.Channel(c);
        FUZZ_CHECK(channel.sensor != nullptr);
        volatile std::size_t touched = channel.sensor->name.size() +
                                       channel.sensor->modelCode.size() +
                                       channel.sensor->paramLength;
        (void)touched;
    }
    for (std::size_t m = 0; m < layout.MeasurementCount(); ++m) {
        const vs::Measurement& measurement = layout.GetMeasurement(m);
        FUZZ_CHECK(measurement.conversion != nullptr);
        FUZZ_CHECK(measurement.inputChannels.size() == measurement.inputCount);
        FUZZ_CHECK(measurement.inputCount == measurement.conversionInputCount);
        FUZZ_CHECK(measurement.params.size() == measurement.paramLength);
        FUZZ_CHECK(measurement.params.size() >= measurement.minParamLength);
        for (std::uint16_t input : measurement.inputChannels) {
            FUZZ_CHECK(input < channelCount);
            FUZZ_CHECK(layout.Channel(input).enabled != 0);
        }
        if (measurement.inputCount == 0 || measurement.inputCount > 5)
            continue;
        // The conversion gets the parameter bytes and readings as the image hands them over.
        const std::size_t length = measurement.params.size();
        const std::unique_ptr<std::uint8_t[]> params(new std::uint8_t[length ? length : 1]);
        if (length != 0)
            std::memcpy(params.get(), measurement.params.data(), length);
        for (const auto& readings : kReadings) {
            float value = 0.0f;
            measurement.conversion(value, {params.get(), length},
                                   {readings, measurement.inputCount});
            volatile float kept = value;
            (void)kept;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    vs::ChannelDescription description;
    description.channelCount = data[0] % (vs::ChannelDescription::kMaxChannels + 1);
    const std::uint16_t requiredVersion = data[1];
    std::size_t p = 2;
    for (std::uint16_t c = 0; c < description.channelCount; ++c) {
        if (p + 3 > size)
            return 0;
        description.grouped[c] = data[p] & 1;
        description.enabled[c] = (data[p] >> 1) & 1;
        description.sensorIdentifier[c] =
            static_cast<std::uint16_t>(data[p + 1] << 8 | data[p + 2]);
        p += 3;
    }
    // The block in a buffer of exactly its length, so that a read past it is caught.
    const std::size_t length = std::min<std::size_t>(size - p, 131);
    const std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[length ? length : 1]);
    std::memcpy(block.get(), data + p, length);

    vs::ChannelLayout layout;
    const vs::ResultCode result = layout.Decode(block.get(), length, description, requiredVersion);
    FUZZ_CHECK(result == vs::rc::kOk || result == vs::rc::kLayoutRefused ||
               result == vs::rc::kLayoutVersion);
    if (result == vs::rc::kOk)
        WalkLayout(layout, description.channelCount, length);
    layout.Release();
    return 0;
}
