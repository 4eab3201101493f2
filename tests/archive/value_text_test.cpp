// Values digit for digit as printf's "%g", where the fast path decides the notation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "archive/value_text.h"
#include "support/image_fixtures.h"

namespace vs::test {
namespace {

std::string ValueText(float value) {
    std::string text;
    AppendValueText(value, text);
    return text;
}

TEST(ValueText, MatchesPrintfG) {
    // Where %g changes notation or rounds into the next decade, and ties of the exact value.
    const float edges[] = {0.0f,       -0.0f,  1e-4f,         9.99995e-5f,    9.9999e-5f, 1e-5f,
                           0.5f,       -0.25f, 1.0f,          12.0f,          100000.0f,  999999.0f,
                           999999.5f,  1e6f,   123456.5f,     0.000123456f,   2.5e-5f,    -587.0f,
                           16528.924f, 0.1f,   3.4028235e38f, 1.17549435e-38f};
    for (const float value : edges)
        EXPECT_EQ(ValueText(value), PrintfG(value)) << value;
    EXPECT_EQ(ValueText(std::numeric_limits<float>::infinity()), PrintfG(INFINITY));
    EXPECT_EQ(ValueText(std::nanf("")), PrintfG(std::nanf("")));

    // Random bit patterns reach every exponent; readings rounded to hundredths are what the
    // conversions mostly give.
    std::mt19937 random(41);
    std::uniform_real_distribution<float> reading(-1000.0f, 1000.0f);
    for (int i = 0; i < 200000; ++i) {
        const std::uint32_t bits = random();
        float value = 0;
        std::memcpy(&value, &bits, sizeof value);
        ASSERT_EQ(ValueText(value), PrintfG(value)) << std::hexfloat << value;
        const float rounded = std::round(reading(random) * 100.0f) / 100.0f;
        ASSERT_EQ(ValueText(rounded), PrintfG(rounded)) << std::hexfloat << rounded;
    }
}

// Every value a conversion can give for a sample: each input of each measurement of every
// preset layout through all 256 sample bytes, with the other inputs low, middle and high.
// The image's own "%g" (FormatRecordValue) is the reference.
TEST(ValueText, MatchesTheImagesFormatForEverySampleByteOfEveryConversion) {
    std::size_t compared = 0;
    for (int preset = 0; preset < 7; ++preset) {
        ArchivePlan plan = UnwrappedPlan(16384, 0x0F, 4);
        plan.preset = preset;
        ResultCode result = rc::kOk;
        const auto image = LoadBuilt(BuildArchive(plan), &result);
        ASSERT_EQ(result, rc::kOk) << preset;
        const ChannelLayout& layout = *image->Layout();
        for (std::uint32_t m = 0; m < layout.MeasurementCount(); ++m) {
            const Measurement& measurement = layout.GetMeasurement(m);
            for (std::size_t input = 0; input < measurement.inputChannels.size(); ++input) {
                for (const std::uint8_t others : {1, 128, 255}) {
                    std::uint8_t expanded[LoggerImage::kExpandedSampleSize];
                    std::fill(std::begin(expanded), std::end(expanded), others);
                    for (int b = 0; b < 256; ++b) {
                        expanded[measurement.inputChannels[input]] = static_cast<std::uint8_t>(b);
                        char reference[64];
                        image->FormatRecordValue(reference, sizeof reference, m, expanded);
                        ASSERT_EQ(ValueText(image->RecordValue(m, expanded)), reference)
                            << "preset " << preset << ", measurement " << m << ", byte " << b;
                        ++compared;
                    }
                }
            }
        }
    }
    EXPECT_GT(compared, 10000u);
}

}  // namespace
}  // namespace vs::test
