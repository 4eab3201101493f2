/*
 * Calls the conversions that turn raw 16-bit readings and big-endian parameter bytes into physical
 * values, and compares them with worked numbers. SelectConversion maps a code to a function, a
 * minimum parameter length and a reading count; the later tests call the functions directly. A
 * conversion takes the value by reference and returns a result code, 0 for success and 28 for a
 * refusal. Some refusals leave the value alone and others leave an intermediate result in it, so
 * the tests check the value as well as the code.
 */
#include "sensors/conversion.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "core/byte_order.h"

namespace vs {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Readings = std::vector<std::uint16_t>;

// Put into the value before a call to show whether the conversion wrote to it; no successful
// example gives this number.
constexpr float kUntouched = -999.0f;

Bytes Floats(std::initializer_list<float> values) {
    Bytes bytes;
    for (const float v : values) {
        std::uint8_t b[4];
        WriteU32BE(b, std::bit_cast<std::uint32_t>(v));
        bytes.insert(bytes.end(), b, b + 4);
    }
    return bytes;
}

// Takes its first argument by value and extends that copy, so the shared constants can be joined
// without being changed.
Bytes Plus(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The 13-byte thermistor block; the catalogue's temperature sensor by default.
Bytes Thermistor(float divider = 10000.0f, float range = 0.0f, std::uint8_t curve = 0) {
    // Three floats and one curve byte, 3 * 4 + 1 = 13. The 0.01 is the rounding step of the
    // temperature, and the step in degrees Fahrenheit is twice that.
    return Plus(Floats({divider, range, 0.01f}), {curve});
}

const Bytes kHumidityStep = Floats({0.099999994f});
const Bytes kCubicHumidity = Floats({159.0f, 1068.0f, 0.099999994f});

// --- Selection ---

struct SelectionCase {
    std::uint16_t code;
    // For a refused code this is 28, and the two numbers after it are placeholders that the test
    // does not compare.
    ResultCode result;
    std::uint16_t minParamLength;
    std::uint16_t inputCount;
};

// Covers 0 and 13 on either side of the accepted range, the gaps at 7 and 8, and the largest
// 16-bit code.
TEST(SelectConversion, GivesFunctionLengthAndInputsPerCode) {
    const SelectionCase cases[] = {
        {0, 28, 0, 0},  {1, 0, 13, 1}, {2, 0, 14, 1},  {3, 0, 4, 1},   {4, 0, 17, 2},
        {5, 0, 18, 2},  {6, 0, 12, 1}, {7, 28, 0, 0},  {8, 28, 0, 0},  {9, 0, 14, 2},
        {10, 0, 12, 1}, {11, 0, 0, 1}, {12, 0, 26, 2}, {13, 28, 0, 0}, {0xFFFF, 28, 0, 0},
    };
    for (const SelectionCase& c : cases) {
        SCOPED_TRACE(c.code);
        ConversionInfo info;
        ASSERT_EQ(SelectConversion(c.code, info), c.result);
        if (c.result == rc::kOk) {
            EXPECT_NE(info.function, nullptr);
            EXPECT_EQ(info.minParamLength, c.minParamLength);
            EXPECT_EQ(info.inputCount, c.inputCount);
        }
    }
}

// Called directly with fewer bytes or readings than it needs, a conversion refuses without
// reading past its spans (the vectors have exact sizes, so the sanitizer build sees any
// overread) and without touching the value.
TEST(SelectConversion, FunctionsRefuseShortParametersAndReadings) {
    // Runs past the highest accepted code, 12; codes that SelectConversion refuses are passed
    // over, so an added code below 16 is tested without a change here.
    for (std::uint16_t code = 0; code < 16; ++code) {
        ConversionInfo info;
        if (SelectConversion(code, info) != 0) {
            continue;
        }
        SCOPED_TRACE(code);
        const Readings enough(info.inputCount, 32768);
        // Code 11 takes no parameters. Subtracting 1 from its length would give a huge vector
        // size, so the short-parameter half is left out for it.
        if (info.minParamLength > 0) {
            const Bytes shortParams(info.minParamLength - 1, 0);
            float value = kUntouched;
            EXPECT_EQ(info.function(value, shortParams, enough), 28u);
            EXPECT_EQ(value, kUntouched);
        }
        // The parameters now have their full length, so the missing reading is what causes the
        // refusal. Accepted codes take one or two readings, so the subtraction leaves 0 or 1.
        const Bytes params(info.minParamLength, 0);
        const Readings tooFew(info.inputCount - 1, 32768);
        float value = kUntouched;
        EXPECT_EQ(info.function(value, params, tooFew), 28u);
        EXPECT_EQ(value, kUntouched);
    }
}

// --- Rounding ---

TEST(RoundToStep, RoundsHalvesAwayFromZero) {
    struct Case {
        double value, step, expected;
    };
    // The value is counted in steps and a half goes outwards: 0.75 / 0.5 = 1.5 becomes 2 steps, or
    // 1.0, and -0.25 becomes -0.5. 24.97984 is 2497.984 steps of 0.01 and gives 24.98.
    const Case cases[] = {
        {-0.25, 0.5, -0.5},      {0.25, 0.5, 0.5},    {0.24, 0.5, 0.0},
        {-0.24, 0.5, 0.0},       {0.75, 0.5, 1.0},    {-0.75, 0.5, -1.0},
        {24.97984, 0.01, 24.98}, {1.234, 0.0, 1.234},  // no step: the value as it is
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(RoundToStep(c.value, c.step), c.expected) << c.value << " by " << c.step;
    }
}

// --- Conversions at the worked examples ---

struct ConversionCase {
    const char* name;
    ConversionFn function;
    Bytes params;
    Readings readings;
    ResultCode result;
    // What the value holds after the call, also for refused rows: an intermediate result or
    // kUntouched.
    float value;
    float tolerance;  // 0: equal to within a few float steps
};

class ConversionExample : public ::testing::TestWithParam<ConversionCase> {};

// Starts from the marker value so that a conversion which returns without writing can be told from
// one that wrote a result.
TEST_P(ConversionExample, GivesTheValue) {
    const ConversionCase& c = GetParam();
    float value = kUntouched;
    EXPECT_EQ(c.function(value, c.params, c.readings), c.result);
    // A zero tolerance selects the comparison in float steps, since an exact match would depend on
    // the last bit of the arithmetic.
    if (c.tolerance == 0.0f) {
        EXPECT_FLOAT_EQ(value, c.value);
    } else {
        EXPECT_NEAR(value, c.value, c.tolerance);
    }
}

// Many rows use reading 32768, where the divider ratio is 1 and the numbers can be followed by
// hand. 24.97984 degrees is 76.9637 in Fahrenheit, and on a step of 0.02 that becomes 76.96. The
// pair 32640, 32640 gives the same 24.98 as a single 32768. The linear row is 2.5 * 32768 / 65536
// = 1.25. Both raw-count rows agree with (reading + 128) / 256: 51200 / 256 = 200 and 256 / 256 =
// 1.
INSTANTIATE_TEST_SUITE_P(
    Examples, ConversionExample,
    ::testing::Values(
        // Mid-scale on a plain divider: R = 10000, log10 R = 4.
        ConversionCase{
            "ThermistorUnrounded", ConvertThermistor, Thermistor(), {32768}, 0, 24.97984f, 1e-5f},
        // With a range resistor mid-scale sits at u = 0.5, R = the divider: log10 12100.
        ConversionCase{"ThermistorRangeDivider",
                       ConvertThermistor,
                       Thermistor(12100.0f, 16528.924f),
                       {32768},
                       0,
                       20.313f,
                       0.002f},
        ConversionCase{"TemperatureCelsius",
                       ConvertTemperature,
                       Plus(Thermistor(), {0}),
                       {32768},
                       0,
                       24.98f,
                       0},
        ConversionCase{"TemperatureFahrenheit",
                       ConvertTemperature,
                       Plus(Thermistor(), {1}),
                       {32768},
                       0,
                       76.96f,
                       0},
        ConversionCase{"HighResCombinesCoarseAndFine",
                       ConvertHighResTemperature,
                       Plus(Thermistor(), {0}),
                       {32640, 32640},
                       0,
                       24.98f,
                       0},
        // x = 1, L = 0: RH = 48.78854 at the fixed 22 degrees.
        ConversionCase{
            "HumidityFixedMidScale", ConvertHumidityFixed, kHumidityStep, {32768}, 0, 48.8f, 0},
        ConversionCase{"HumidityCappedAt100",
                       ConvertHumidity,
                       Plus(Thermistor(), kHumidityStep),
                       {32768, 128},
                       0,
                       100.0f,
                       0},
        ConversionCase{"LinearVoltageMidScale",
                       ConvertLinear,
                       Floats({0.0f, 2.5f, 0.00099999993f}),
                       {32768},
                       0,
                       1.25f,
                       0},
        ConversionCase{"LinearReadingZeroIsTheLowEnd",
                       ConvertLinear,
                       Floats({-587.0f, 527.0f, 1.0f}),
                       {0},
                       0,
                       -587.0f,
                       0},
        ConversionCase{
            "PolyHumiditySampleByte200", ConvertPolyHumidity, kCubicHumidity, {51072}, 0, 81.9f, 0},
        ConversionCase{"RawCountSampleByte200", ConvertRawCount, {}, {51072}, 0, 200.0f, 0},
        ConversionCase{"RawCountSampleByte0", ConvertRawCount, {}, {128}, 0, 1.0f, 0},
        // Unsupported curve: refused, with log10 R left where code 1 writes it.
        ConversionCase{"ThermistorCurve1",
                       ConvertThermistor,
                       Thermistor(10000.0f, 0.0f, 1),
                       {32768},
                       28,
                       4.0f,
                       0},
        ConversionCase{"TemperatureCurve1",
                       ConvertTemperature,
                       Plus(Thermistor(10000.0f, 0.0f, 1), {0}),
                       {32768},
                       28,
                       4.0f,
                       0},
        ConversionCase{"HighResCurve1",
                       ConvertHighResTemperature,
                       Plus(Thermistor(10000.0f, 0.0f, 1), {0}),
                       {32640, 32640},
                       28,
                       4.0f,
                       0},
        // Where the temperature is only an input, a refused curve leaves the value alone.
        ConversionCase{"HumidityCurve1",
                       ConvertHumidity,
                       Plus(Thermistor(10000.0f, 0.0f, 1), kHumidityStep),
                       {32768, 32768},
                       28,
                       kUntouched,
                       0},
        ConversionCase{"DewPointCurve1",
                       ConvertDewPoint,
                       Plus(Plus(Thermistor(10000.0f, 0.0f, 1), kHumidityStep), {0}),
                       {32768, 32768},
                       28,
                       kUntouched,
                       0},
        ConversionCase{"PolyDewPointCurve1",
                       ConvertPolyDewPoint,
                       Plus(Plus(Thermistor(10000.0f, 0.0f, 1), kCubicHumidity), {0}),
                       {32768, 51072},
                       28,
                       kUntouched,
                       0}),
    [](const auto& info) { return info.param.name; });

// The divider ratio r / (65536 - r) would be 0 at a reading of 0 and its logarithm infinite;
// the reading counts as 1 there.
TEST(ConvertThermistor, ReadingZeroCountsAsOneInTheRatio) {
    struct Case {
        ConversionFn function;
        Bytes params;
        Readings zero, one;
    };
    // The last case sets both of its readings to 0, so the rule is tested for the temperature and
    // the humidity divider together.
    const Case cases[] = {
        {ConvertThermistor, Thermistor(), {0}, {1}},
        {ConvertHumidityFixed, kHumidityStep, {0}, {1}},
        {ConvertHumidity, Plus(Thermistor(), kHumidityStep), {0, 0}, {1, 1}},
    };
    for (const Case& c : cases) {
        float atZero = 0, atOne = 0;
        ASSERT_EQ(c.function(atZero, c.params, c.zero), 0u);
        ASSERT_EQ(c.function(atOne, c.params, c.one), 0u);
        EXPECT_TRUE(std::isfinite(atZero));
        // An exact comparison is right here, because a reading of 0 is treated as 1 and both calls
        // then do the same arithmetic.
        EXPECT_EQ(atZero, atOne);
    }
}

// --- Dew point and absolute humidity at 20 degrees and saturation ---

// The temperature reading whose thermistor value lies closest to `celsius`.
std::uint16_t ReadingFor(double celsius) {
    // Finds the reading by trying them all, which needs no inverse of the thermistor curve. The
    // result code is not looked at, because the parameters are the plain valid block.
    const Bytes params = Thermistor();
    std::uint16_t best = 1;
    double bestError = 1e9;
    // The counter is wider than a reading because a 16-bit one would wrap from 65535 to 0 and
    // never end the loop. Reading 0 is left out, as it counts as 1.
    for (std::uint32_t r = 1; r < 65536; ++r) {
        float t = 0;
        const Readings reading{static_cast<std::uint16_t>(r)};
        ConvertThermistor(t, params, reading);
        // With a strict comparison the lower reading is kept when two are equally close.
        if (std::abs(t - celsius) < bestError) {
            bestError = std::abs(t - celsius);
            best = static_cast<std::uint16_t>(r);
        }
    }
    return best;
}

struct DewPointCase {
    const char* name;
    ConversionFn function;
    // Placed between the temperature block and the unit byte: 4 bytes for the resistive sensor and
    // 12 for the cubic one.
    Bytes humidityParams;
    std::uint16_t saturatedReading;  // a humidity reading whose RH is capped at 100
};

class DewPointAtSaturation : public ::testing::TestWithParam<DewPointCase> {
protected:
    // The search over 65535 readings runs once and its result is shared by the tests of this
    // fixture.
    static std::uint16_t Twenty() {
        static const std::uint16_t reading = ReadingFor(20.0);
        return reading;
    }
    // Builds the full parameter block for one unit, 13 + 4 + 1 = 18 or 13 + 12 + 1 = 26 bytes, and
    // converts at 20 degrees and saturation. A tempStep of 0 switches the rounding off.
    ResultCode Convert(std::uint8_t unit, float& value, float tempStep = 0.01f) const {
        const DewPointCase& c = GetParam();
        Bytes params = Plus(Floats({10000.0f, 0.0f, tempStep}), {0});
        params = Plus(Plus(params, c.humidityParams), {unit});
        // Temperature comes first and humidity second, the same order as their parameters.
        const Readings readings{Twenty(), c.saturatedReading};
        return c.function(value, params, readings);
    }
};

TEST_P(DewPointAtSaturation, DewPointEqualsTemperature) {
    float t = 0;
    const Readings reading{Twenty()};
    ASSERT_EQ(ConvertThermistor(t, Thermistor(), reading), 0u);
    // Confirms that the search found a reading close enough to 20 degrees before the figures that
    // depend on it are compared.
    ASSERT_NEAR(t, 20.0, 0.002);

    float celsius = 0, fahrenheit = 0, absolute = 0;
    // Units 0, 1 and 2 give the dew point in Celsius, the dew point in Fahrenheit and the absolute
    // humidity, from the same pair of readings.
    ASSERT_EQ(Convert(0, celsius), 0u);
    ASSERT_EQ(Convert(1, fahrenheit), 0u);
    ASSERT_EQ(Convert(2, absolute), 0u);
    // At full saturation the calculation gives 20.1893 and not exactly 20, so the expected value
    // lies 0.19 above the temperature.
    EXPECT_FLOAT_EQ(celsius, 20.19f);
    // 20.1893 *C is 68.3407 *F, on the *F step of twice the *C step.
    EXPECT_FLOAT_EQ(fahrenheit, 68.34f);
    EXPECT_FLOAT_EQ(absolute, 17.2f);
}

// The unit is judged after the dew point has been computed and stored, so a refusal still leaves a
// number behind. Callers have to check the result code before using the value.
TEST_P(DewPointAtSaturation, UnknownUnitLeavesTheUnroundedCelsiusValue) {
    float refused = 0, unrounded = 0;
    EXPECT_EQ(Convert(3, refused), 28u);
    ASSERT_EQ(Convert(0, unrounded, 0.0f), 0u);  // no step: not rounded
    EXPECT_FLOAT_EQ(refused, unrounded);
    EXPECT_NEAR(refused, 20.19f, 0.005f);
}

// The two sensors run in opposite directions: the resistive one is saturated at the low reading
// 128, the cubic one at the high reading 65152.
INSTANTIATE_TEST_SUITE_P(
    Humidity, DewPointAtSaturation,
    ::testing::Values(DewPointCase{"Resistive", ConvertDewPoint, kHumidityStep, 128},
                      DewPointCase{"Cubic", ConvertPolyDewPoint, kCubicHumidity, 65152}),
    [](const auto& info) { return info.param.name; });

// The cubic humidity is not limited by itself; the dew point takes a dry reading as 0.1 %RH,
// not as a vapour pressure of 0.0001.
TEST(ConvertPolyDewPoint, TakesADryReadingAsATenthOfAPercent) {
    float rh = 0;
    const Readings dry{128};
    ASSERT_EQ(ConvertPolyHumidity(rh, kCubicHumidity, dry), 0u);
    // Makes sure the reading really gives a humidity below zero; otherwise the lower limit tested
    // next would not come into play.
    ASSERT_LT(rh, 0.0f);

    // At 24.98 degrees and 0.1 %RH: VP = 0.000457, ln VP = -7.690.
    float dewPoint = 0;
    // The first reading is the mid-scale temperature, the second the same dry humidity reading as
    // above.
    const Readings readings{32768, 128};
    ASSERT_EQ(
        ConvertPolyDewPoint(dewPoint, Plus(Plus(Thermistor(), kCubicHumidity), {0}), readings), 0u);
    // The value is on the 0.01 step of the temperature block.
    EXPECT_FLOAT_EQ(dewPoint, -21.38f);
}

}  // namespace
}  // namespace vs
