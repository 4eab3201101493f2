// Measurement values of samples: the packing of channel bytes, the raw readings handed to the
// conversions, and the ranges over samples.
#include <gtest/gtest.h>

#include <limits>
#include <thread>
#include <vector>

#include "image/archive_builder.h"
#include "image/logger_image.h"
#include "sensors/conversion.h"
#include "support/image_fixtures.h"

namespace vs {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds small archives in memory, loads them as images, and compares the values the image reports
// with conversions called directly on the expected readings. The helpers give the tests a second
// route to the same number: a channel byte becomes a 16-bit reading, parameter bytes are joined,
// and a conversion runs on both. Later tests use a raw-byte layout, where a value equals its
// channel byte, so zero handling, bounds and ranges can be checked with plain numbers. The last
// test reads one image from several threads.
std::unique_ptr<LoggerImage> Load(const ArchivePlan& plan) {
    ResultCode r = 1;
    auto image = test::LoadBuilt(BuildArchive(plan), &r);
    EXPECT_EQ(r, rc::kOk);
    return image;
}

// Scales a channel byte to the reading a conversion takes: 0x40 gives 64 * 256 - 128 = 16256, and
// 1 gives 128. Byte 0 would wrap to 65408, whereas an image reads a zero byte as 128, so pass only
// non-zero bytes.
std::uint16_t Reading(std::uint8_t b) {
    return static_cast<std::uint16_t>(b * 256 - 128);
}

// Keeps the order of the parts, which matters because the conversions read sensor parameters and
// the trailing selector byte by position.
Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The readings must stand in the order of the measurement's input channels, temperature before
// humidity for the dew point.
float Convert(ConversionFn fn, const Bytes& params, std::initializer_list<std::uint16_t> readings) {
    float value = 0.0f;
    const std::vector<std::uint16_t> r(readings);
    fn(value, params, r);
    return value;
}

// "R41 Velo Temp/RH" with channels 0 and 2 recording: temperature on channel 0, the QMer4
// humidity sensor on channel 2 (the dew point takes both across the idle channel 1), and
// the battery on the empty fifth slot.
TEST(SampleValues, PresetLayoutValuesAreTheConversionsOfTheSampleBytes) {
    const Bytes thermistor = {0x46, 0x1C, 0x40, 0x00, 0x00, 0x00, 0x00,
                              0x00, 0x3C, 0x23, 0xD7, 0x0A, 0x00};
    const Bytes humidity = {0x43, 0x02, 0x00, 0x00, 0x44, 0x85, 0xC0, 0x00, 0x3D, 0xCC, 0xCC, 0xCC};
    const Bytes battery = {0xC4, 0x12, 0xC0, 0x00, 0x44, 0x03, 0xC0, 0x00, 0x3F, 0x80, 0x00, 0x00};

    ArchivePlan plan = test::UnwrappedPlan(16384, 0x05, 0);
    plan.preset = 4;
    // Four samples of two bytes, channel 0 first and then channel 2: 40 C0, 80 80, 01 FF and E0
    // 30.
    plan.samples = {0x40, 0xC0, 0x80, 0x80, 0x01, 0xFF, 0xE0, 0x30};
    auto image = Load(plan);
    const ChannelLayout& layout = *image->Layout();
    ASSERT_EQ(layout.MeasurementCount(), 7);

    struct Expected {
        std::uint16_t definition;
        std::vector<std::uint16_t> inputs;
    };
    // The order here is the measurement order, and the values computed below must follow it.
    // Inputs are channel slots, so the dew points name 0 and 2, not 0 and 1.
    const Expected expected[] = {{1, {0}},     {2, {0}},  {17, {0, 2}}, {18, {0, 2}},
                                 {19, {0, 2}}, {14, {2}}, {8, {4}}};
    for (std::size_t m = 0; m < 7; ++m) {
        EXPECT_EQ(layout.GetMeasurement(m).definitionIndex, expected[m].definition) << m;
        EXPECT_EQ(layout.GetMeasurement(m).inputChannels, expected[m].inputs) << m;
    }

    for (std::uint32_t i = 0; i < image->PointCount(); ++i) {
        // Sample i lies at bytes 2i and 2i + 1. Sample 2 is 01 FF, so t is 128 and h is 65152.
        const std::uint16_t t = Reading(plan.samples[2 * i]);
        const std::uint16_t h = Reading(plan.samples[2 * i + 1]);
        // Measurements of one kind share their sensor parameters and differ only in the last byte:
        // 1 and 0 for the temperatures, then 1, 0 and 2 for the dew points.
        const float values[] = {
            Convert(ConvertTemperature, Concat({thermistor, {1}}), {t}),
            Convert(ConvertTemperature, Concat({thermistor, {0}}), {t}),
            Convert(ConvertPolyDewPoint, Concat({thermistor, humidity, {1}}), {t, h}),
            Convert(ConvertPolyDewPoint, Concat({thermistor, humidity, {0}}), {t, h}),
            Convert(ConvertPolyDewPoint, Concat({thermistor, humidity, {2}}), {t, h}),
            Convert(ConvertPolyHumidity, humidity, {h}),
            Convert(ConvertLinear, battery, {128}),  // the fifth slot is always 0
        };
        for (std::uint32_t m = 0; m < 7; ++m) {
            // Exact float equality is intended: both sides should run the same conversion on the
            // same parameters and readings.
            EXPECT_EQ(image->SampleValue(i, m), values[m])
                << "sample " << i << " measurement " << m;
        }
    }
    // The packed sample 40 C0 spreads to 40 00 C0 00 00: channel 2 reads 49024.
    EXPECT_EQ(image->SampleValue(0, 5), Convert(ConvertPolyHumidity, humidity, {49024}));
}

TEST(SampleValues, ARowAtOnceEqualsEachValueAlone) {
    for (int preset = 0; preset < 7; ++preset) {
        ArchivePlan plan = test::UnwrappedPlan(8192, 0x0F, 300);
        plan.preset = preset;
        ResultCode r = rc::kOk;
        auto image = test::LoadBuilt(BuildArchive(plan), &r);
        ASSERT_EQ(r, 0u) << "preset " << preset;
        const std::uint16_t count = image->Layout()->MeasurementCount();
        // One slot more than there are measurements, filled with -1, so that the zero expected in
        // it afterwards can only have been written by SampleValues.
        std::vector<float> row(count + 1u, -1.0f);
        for (std::uint32_t i = 0; i < image->PointCount(); ++i) {
            image->SampleValues(i, row);
            for (std::uint16_t m = 0; m < count; ++m)
                ASSERT_EQ(row[m], image->SampleValue(i, m)) << preset << " " << i << " " << m;
            ASSERT_EQ(row[count], 0.0f);
        }
    }
}

TEST(SampleValues, ExpandedRecordsReadZeroAs128) {
    ArchivePlan plan = test::UnwrappedPlan(8192, 0x05, 0);
    // With this layout a value is (reading + 128) / 256, the channel byte itself: 0x40 reads 16256
    // and gives 64.
    plan.layoutBlock = test::RawByteLayoutBlock();
    plan.samples = {0x40, 0xC0};
    auto image = Load(plan);
    EXPECT_EQ(image->SampleValue(0, 0), 64.0f);
    EXPECT_EQ(image->SampleValue(0, 1), 192.0f);

    // An expanded record has a slot for every channel, recording or not. Measurement 1 takes slot
    // 2, so 0xC0 gives 192 just as the packed sample does.
    const std::uint8_t record[LoggerImage::kExpandedSampleSize] = {0x40, 0x00, 0xC0, 0x00, 0x00};
    EXPECT_EQ(image->RecordValue(1, record), 192.0f);
    char text[16];
    image->FormatRecordValue(text, sizeof text, 1, record);
    EXPECT_STREQ(text, "192");

    const std::uint8_t empty[LoggerImage::kExpandedSampleSize] = {0x40, 0, 0, 0, 0};
    EXPECT_EQ(image->RecordValue(1, empty), 1.0f);  // reading 128, like a byte 1
    // A size of 2 leaves room for one character and the terminator.
    image->FormatRecordValue(text, 2, 0, record);   // "64" cut to fit
    EXPECT_STREQ(text, "6");
}

TEST(SampleValues, OutsideTheSamplesOrMeasurementsIsZero) {
    ArchivePlan plan = test::UnwrappedPlan(8192, 0x01, 0);
    plan.layoutBlock = test::RawByteLayoutBlock();
    plan.samples = {9, 8, 7};
    auto image = Load(plan);
    ASSERT_EQ(image->PointCount(), 3u);
    EXPECT_EQ(image->SampleValue(2, 0), 7.0f);
    EXPECT_EQ(image->SampleValue(3, 0), 0.0f);  // the end marker's place
    // With the largest index, bounds arithmetic such as index + 1 would wrap to 0 and let it pass
    // as a valid sample.
    EXPECT_EQ(image->SampleValue(std::numeric_limits<std::uint32_t>::max(), 0), 0.0f);
    // One recording channel gives one measurement, so index 1 is already outside.
    EXPECT_EQ(image->SampleValue(0, 1), 0.0f);
    EXPECT_EQ(image->RecordValue(0, nullptr), 0.0f);
}

TEST(SampleValues, RangesCoverTheSamplesAsked) {
    ArchivePlan plan = test::UnwrappedPlan(8192, 0x01, 0);
    plan.layoutBlock = test::RawByteLayoutBlock();
    plan.samples = {5, 9, 2, 7, 3};
    auto image = Load(plan);
    const std::uint32_t kAll = std::numeric_limits<std::uint32_t>::max();
    // Both ends are included: 1..2 covers the bytes 9 and 2. A first index at or past the five
    // samples gives 0 for both results.
    const struct {
        std::uint32_t first, last;
        float minimum, maximum;
    } cases[] = {
        {0, 4, 2, 9},    {1, 2, 2, 9}, {3, 100, 3, 7},  // last beyond the samples
        {3, 1, 7, 7},                                   // first above last: the first sample alone
        {0, kAll, 2, 9}, {5, 9, 0, 0}, {kAll, kAll, 0, 0},
    };
    for (const auto& c : cases) {
        // Starting values that no case expects, so a call that leaves an output unwritten is
        // noticed, even for a range without samples.
        float lo = -1, hi = -1;
        std::uint8_t loFlag = 1, hiFlag = 1;
        image->ValueRangeFlagged(c.first, c.last, 0, lo, hi, loFlag, hiFlag);
        EXPECT_EQ(lo, c.minimum) << c.first << ".." << c.last;
        EXPECT_EQ(hi, c.maximum) << c.first << ".." << c.last;
        EXPECT_EQ(loFlag + hiFlag, 0);
        image->ValueRange(c.first, c.last, 0, lo, hi);
        EXPECT_EQ(lo, c.minimum);
        EXPECT_EQ(hi, c.maximum);
    }
}

// Values are computed from a buffer of the call's own, so threads reading one image agree.
TEST(SampleValues, ConcurrentReadersSeeTheSameValues) {
    ArchivePlan plan = test::WrappedPlan(16384, 0x05, 2, 300);
    auto image = Load(plan);
    const auto valuesOf = [&image] {
        std::vector<float> values;
        for (std::uint32_t i = 0; i < image->PointCount(); ++i) {
            for (std::uint32_t m = 0; m < image->Layout()->MeasurementCount(); ++m) {
                values.push_back(image->SampleValue(i, m));
            }
        }
        return values;
    };
    // The reference is computed before any other thread starts.
    const std::vector<float> expected = valuesOf();
    // Sized before the threads start and not resized afterwards, since each thread holds a
    // reference to its own element.
    std::vector<std::vector<float>> seen(4);
    std::vector<std::thread> threads;
    for (auto& s : seen)
        threads.emplace_back([&s, &valuesOf] { s = valuesOf(); });
    // Every thread must be joined before its result is read and before the thread objects are
    // destroyed.
    for (auto& t : threads)
        t.join();
    for (const auto& s : seen)
        EXPECT_EQ(s, expected);
}

}  // namespace
}  // namespace vs
