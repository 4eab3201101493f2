/*
 * Holds ComputeStatistics to figures worked out independently. Archives of known bytes are loaded
 * as images, and Expected computes the same ranges in two plain passes for comparison. Further
 * tests hand plain vectors of floats to the other overload, to reach what byte samples do not give
 * here: values that are not finite, and a tiny spread on a large offset. Sample numbers in the
 * results count from the start of the data, not of the range.
 */
#include "archive/archive_statistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "image/archive_builder.h"
#include "support/image_fixtures.h"

namespace vs {
namespace {

// One recording channel whose values are its sample bytes, in this order.
std::unique_ptr<LoggerImage> OneChannelArchive(std::vector<std::uint8_t> samples,
                                               std::uint16_t interval = 16) {
    ArchivePlan plan;
    // With this layout a sample's value is its byte, so the tests can state the figures directly.
    plan.layoutBlock = test::RawByteLayoutBlock();
    plan.channelEnable = 0x01;
    plan.interval = interval;
    plan.samples = std::move(samples);
    return test::LoadBuilt(BuildArchive(plan));
}

// The figures worked out the plain way, straight from the image, to hold the one-pass code to.
SeriesStatistics Expected(const LoggerImage& image, std::uint32_t measurement, SampleRange range) {
    SeriesStatistics f;
    // A range may run past the end: {4, 100} on six samples covers samples 4 and 5.
    const std::uint32_t end = std::min(range.end, image.PointCount());
    double sum = 0;
    for (std::uint32_t i = range.first; i < end; ++i) {
        const float v = image.SampleValue(i, measurement);
        // The first value seeds the minimum, and the strict comparison keeps the earliest of equal
        // values.
        if (f.count == 0 || v < f.minimum) {
            f.minimum = v;
            f.minimumSample = i;
        }
        if (f.count == 0 || v > f.maximum) {
            f.maximum = v;
            f.maximumSample = i;
        }
        sum += v;
        ++f.count;
    }
    f.mean = f.count ? sum / f.count : 0;
    // The second pass needs the finished mean. Dividing by count - 1 gives the sample deviation,
    // which does not exist for a single value, so stddev stays unset there.
    double squares = 0;
    for (std::uint32_t i = range.first; i < end; ++i)
        squares += std::pow(image.SampleValue(i, measurement) - f.mean, 2);
    if (f.count > 1)
        f.stddev = std::sqrt(squares / (f.count - 1));
    return f;
}

TEST(ArchiveStatistics, RangesOfAnArchiveGiveThePlainFigures) {
    // The minimum and maximum occur twice: the first occurrence is the one reported.
    auto image = OneChannelArchive({50, 90, 20, 90, 20, 70});
    ASSERT_NE(image, nullptr);
    const ArchiveSeries series(*image);
    ASSERT_EQ(series.SeriesCount(), 1u);
    const std::uint32_t m = series.Info(0).measurement;
    const struct {
        const char* name;
        SampleRange range;
    } cases[] = {{"whole archive", series.All()},
                 {"inner span", {3, 5}},
                 {"single sample", {5, 6}},
                 {"empty", {4, 4}},
                 {"running past the end", {4, 100}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SeriesStatistics got = ComputeStatistics(series, c.range).at(0);
        const SeriesStatistics want = Expected(*image, m, c.range);
        EXPECT_EQ(got.count, want.count);
        // An empty range has no extremes or mean to compare.
        if (want.count == 0)
            continue;
        EXPECT_EQ(got.minimum, want.minimum);
        EXPECT_EQ(got.minimumSample, want.minimumSample);
        EXPECT_EQ(got.maximum, want.maximum);
        EXPECT_EQ(got.maximumSample, want.maximumSample);
        // The tolerance scales with the value; the small constant keeps it above zero when the
        // expected figure is 0.
        EXPECT_NEAR(got.mean, want.mean, 1e-9 * std::abs(want.mean) + 1e-12);
        // A single value has no spread to speak of: none, rather than 0.
        ASSERT_EQ(got.stddev.has_value(), want.stddev.has_value());
        if (want.stddev) {
            EXPECT_NEAR(*got.stddev, *want.stddev, 1e-9 * *want.stddev + 1e-12);
        }
    }
    const SeriesStatistics whole = ComputeStatistics(series, series.All()).at(0);
    // Of 50, 90, 20, 90, 20, 70 the first 20 is sample 2 and the first 90 is sample 1.
    EXPECT_EQ(whole.minimumSample, 2u);
    EXPECT_EQ(whole.maximumSample, 1u);
}

TEST(ArchiveStatistics, ValuesThatAreNotNumbersAreCountedAsMissing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> values = {nan, 4, std::numeric_limits<float>::infinity(), 2, nan};
    const SeriesStatistics f = ComputeStatistics(values, {0, 5});
    EXPECT_EQ(f.count, 2u);
    EXPECT_EQ(f.missing, 3u);
    EXPECT_EQ(f.minimum, 2);
    // The skipped values still take up positions: 2 is the second number counted but sits at index
    // 3.
    EXPECT_EQ(f.minimumSample, 3u);
    EXPECT_EQ(f.maximumSample, 1u);
    EXPECT_DOUBLE_EQ(f.mean, 3);
    // 4 and 2 each lie 1 from the mean of 3, so the squares add up to 2, divided by 2 - 1.
    EXPECT_DOUBLE_EQ(f.stddev.value_or(0), std::sqrt(2.0));

    const SeriesStatistics one = ComputeStatistics(values, {0, 2});
    EXPECT_EQ(one.count, 1u);
    EXPECT_EQ(one.missing, 1u);
    EXPECT_FALSE(one.stddev.has_value());
}

TEST(ArchiveStatistics, SpreadFarFromZeroKeepsItsPrecision) {
    // A naive sum of squares loses every digit of a 0.01 spread around 100,000.
    std::vector<float> values;
    // The two values are neighbouring floats at this size, so the step between them is exact and
    // half the values lie on either side of the mean.
    for (int i = 0; i < 20000; ++i)
        values.push_back(i % 2 == 0 ? 100000.0f : 100000.0078125f);
    const SeriesStatistics f = ComputeStatistics(values, {0, 20000});
    EXPECT_NEAR(f.stddev.value_or(0), 0.0078125 / 2, 1e-6);
}

}  // namespace
}  // namespace vs
