// Random and mutated layout blocks, channel descriptions and conversion parameters: whatever
// bytes a header holds, decoding and evaluating must give a result code, never read past the
// bytes given (every block is a vector of its exact length, so the sanitizer build sees an
// overread) and never leave a measurement that would index out of its channels.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "layout_fixture.h"
#include "sensors/channel_layout.h"
#include "sensors/conversion.h"

namespace vs {
namespace {

using test::Bytes;

class Fuzzer {
public:
    explicit Fuzzer(std::uint32_t seed) : rng_(seed) {}

    std::uint32_t Below(std::uint32_t n) { return static_cast<std::uint32_t>(rng_() % n); }
    std::uint8_t Byte() { return static_cast<std::uint8_t>(rng_()); }
    bool Chance(std::uint32_t percent) { return Below(100) < percent; }

    // Noise, half of it drawn from the values a block mostly holds: small counts and local
    // references, and catalogue references below 16.
    Bytes RandomBlock() {
        Bytes block(Below(132));
        for (std::uint8_t& b : block) {
            b = Chance(50) ? Byte()
                           : static_cast<std::uint8_t>(Chance(50) ? Below(4) : 0x80 + Below(16));
        }
        if (!block.empty() && Chance(80)) {
            block[0] = static_cast<std::uint8_t>(Below(3));  // a version the decoder reads on
        }
        return block;
    }

    // A preset with a few bytes changed, cut short or grown with noise.
    Bytes MutatedPreset() {
        const PresetLayout& preset = GetPresetLayout(static_cast<std::uint16_t>(Below(7)));
        Bytes block(preset.block.begin(), preset.block.end());
        for (std::uint32_t n = 1 + Below(4); n > 0; --n) {
            block[Below(static_cast<std::uint32_t>(block.size()))] =
                Chance(50) ? Byte() : static_cast<std::uint8_t>(Below(0x90));
        }
        if (Chance(25)) {
            block.resize(Below(static_cast<std::uint32_t>(block.size()) + 1));
        } else if (Chance(25)) {
            while (block.size() < 131 && !Chance(10)) {
                block.push_back(Byte());
            }
        }
        return block;
    }

    ChannelDescription Channels() {
        ChannelDescription d;
        d.channelCount = static_cast<std::uint16_t>(Chance(50) ? 5 : Below(17));
        for (std::size_t i = 0; i < d.channelCount; ++i) {
            d.grouped[i] = Chance(20) ? 1 : 0;
            d.sensorIdentifier[i] = static_cast<std::uint16_t>(
                Chance(70) ? Byte() : static_cast<std::uint16_t>(rng_()));
            d.enabled[i] = Chance(80) ? 1 : 0;
        }
        return d;
    }

    // A raw reading as the image derives it from a sample byte: b * 256 - 128, 128 for b = 0.
    std::uint16_t Reading() {
        const std::uint32_t b = Below(256);
        return static_cast<std::uint16_t>(b == 0 ? 128 : b * 256 - 128);
    }

private:
    std::mt19937 rng_;
};

struct Tally {
    int decoded = 0;
    int measurements = 0;
};

void CheckLayout(Fuzzer& fuzz, const Bytes& block, const ChannelDescription& d, Tally& tally) {
    ChannelLayout layout;
    const std::uint16_t required = static_cast<std::uint16_t>(fuzz.Chance(90) ? 2 : fuzz.Below(4));
    const ResultCode result = layout.Decode(block.data(), block.size(), d, required);
    ASSERT_TRUE(result == rc::kOk || result == 28 || result == 29) << result;
    if (result != rc::kOk) {
        return;
    }
    ++tally.decoded;
    ASSERT_LE(layout.BytesConsumed(), block.size());
    ASSERT_EQ(layout.ChannelCount(), d.channelCount);
    for (std::size_t i = 0; i < layout.ChannelCount(); ++i) {
        ASSERT_NE(layout.Channel(i).sensor, nullptr);
    }
    for (std::size_t i = 0; i < layout.MeasurementCount(); ++i) {
        const Measurement& m = layout.GetMeasurement(i);
        ++tally.measurements;
        ASSERT_NE(m.conversion, nullptr);
        ASSERT_EQ(m.inputChannels.size(), m.inputCount);
        ASSERT_EQ(m.conversionInputCount, m.inputCount);
        ASSERT_EQ(m.params.size(), m.paramLength);
        ASSERT_GE(m.paramLength, m.minParamLength);
        std::vector<std::uint16_t> readings;
        for (const std::uint16_t channel : m.inputChannels) {
            ASSERT_LT(channel, layout.ChannelCount());
            ASSERT_TRUE(layout.Channel(channel).enabled);
            readings.push_back(fuzz.Reading());
        }
        float value = 0;
        const ResultCode converted = m.conversion(value, m.params, readings);
        ASSERT_TRUE(converted == 0 || converted == 28) << converted;
    }
}

TEST(LayoutRobustness, RandomBlocksGiveResultCodes) {
    Fuzzer fuzz(0x5EED0001);
    Tally tally;
    for (int i = 0; i < 20000 && !HasFatalFailure(); ++i) {
        CheckLayout(fuzz, fuzz.RandomBlock(), fuzz.Channels(), tally);
    }
    EXPECT_GT(tally.decoded, 0);
}

TEST(LayoutRobustness, MutatedPresetsGiveResultCodes) {
    Fuzzer fuzz(0x5EED0002);
    Tally tally;
    for (int i = 0; i < 20000 && !HasFatalFailure(); ++i) {
        CheckLayout(fuzz, fuzz.MutatedPreset(), fuzz.Channels(), tally);
    }
    // The mutations must reach the measurement builder, not just the first checks.
    EXPECT_GT(tally.decoded, 500);
    EXPECT_GT(tally.measurements, 500);
}

// Arbitrary parameter bits (NaN, infinities, zero steps and denormals included) and any
// 16-bit readings: the conversions return 0 or 28 and stay inside their spans.
TEST(LayoutRobustness, ConversionsTakeAnyParameterBits) {
    Fuzzer fuzz(0x5EED0003);
    for (int i = 0; i < 20000; ++i) {
        ConversionInfo info;
        if (SelectConversion(static_cast<std::uint16_t>(fuzz.Below(14)), info) != 0) {
            continue;
        }
        Bytes params(info.minParamLength + fuzz.Below(3));
        for (std::uint8_t& b : params) {
            b = fuzz.Byte();
        }
        std::vector<std::uint16_t> readings(info.inputCount);
        for (std::uint16_t& r : readings) {
            r = static_cast<std::uint16_t>(fuzz.Below(65536));
        }
        float value = 0;
        const ResultCode result = info.function(value, params, readings);
        ASSERT_TRUE(result == rc::kOk || result == 28) << result;
    }
}

}  // namespace
}  // namespace vs
