#include "archive/archive_statistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "archive/series_reduction.h"
#include "archive/stored_measurements.h"
#include "archive/time_argument.h"
#include "core/time_zone.h"
#include "image/archive_builder.h"
#include "support/image_fixtures.h"

namespace vs {
namespace {

// One recording channel whose values are its sample bytes, in this order.
std::unique_ptr<LoggerImage> OneChannelArchive(std::vector<std::uint8_t> samples,
                                               std::uint16_t interval = 16) {
    ArchivePlan plan;
    plan.layoutBlock = test::RawByteLayoutBlock();
    plan.channelEnable = 0x01;
    plan.interval = interval;
    plan.samples = std::move(samples);
    return test::LoadBuilt(BuildArchive(plan));
}

// The figures worked out the plain way, straight from the image, to hold the one-pass code to.
SeriesStatistics Expected(const LoggerImage& image, std::uint32_t measurement, SampleRange range) {
    SeriesStatistics f;
    const std::uint32_t end = std::min(range.end, image.PointCount());
    double sum = 0;
    for (std::uint32_t i = range.first; i < end; ++i) {
        const float v = image.SampleValue(i, measurement);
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
        if (want.count == 0)
            continue;
        EXPECT_EQ(got.minimum, want.minimum);
        EXPECT_EQ(got.minimumSample, want.minimumSample);
        EXPECT_EQ(got.maximum, want.maximum);
        EXPECT_EQ(got.maximumSample, want.maximumSample);
        EXPECT_NEAR(got.mean, want.mean, 1e-9 * std::abs(want.mean) + 1e-12);
        // A single value has no spread to speak of: none, rather than 0.
        ASSERT_EQ(got.stddev.has_value(), want.stddev.has_value());
        if (want.stddev) {
            EXPECT_NEAR(*got.stddev, *want.stddev, 1e-9 * *want.stddev + 1e-12);
        }
    }
    const SeriesStatistics whole = ComputeStatistics(series, series.All()).at(0);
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
    EXPECT_EQ(f.minimumSample, 3u);
    EXPECT_EQ(f.maximumSample, 1u);
    EXPECT_DOUBLE_EQ(f.mean, 3);
    EXPECT_DOUBLE_EQ(f.stddev.value_or(0), std::sqrt(2.0));

    const SeriesStatistics one = ComputeStatistics(values, {0, 2});
    EXPECT_EQ(one.count, 1u);
    EXPECT_EQ(one.missing, 1u);
    EXPECT_FALSE(one.stddev.has_value());
}

TEST(ArchiveStatistics, SpreadFarFromZeroKeepsItsPrecision) {
    // A naive sum of squares loses every digit of a 0.01 spread around 100,000.
    std::vector<float> values;
    for (int i = 0; i < 20000; ++i)
        values.push_back(i % 2 == 0 ? 100000.0f : 100000.0078125f);
    const SeriesStatistics f = ComputeStatistics(values, {0, 20000});
    EXPECT_NEAR(f.stddev.value_or(0), 0.0078125 / 2, 1e-6);
}

TEST(ArchiveSeries, LeavesOutTheEmptySlotAndFindsSamplesByTime) {
    ArchivePlan plan;  // the preset puts the battery on the slot that archives leave empty
    plan.channelEnable = 0x0F;
    plan.interval = 3;  // 1.5 s: every other sample lies on a half second
    plan.samples = test::SampleBytes(10, 4);
    auto image = test::LoadBuilt(BuildArchive(plan));
    ASSERT_NE(image, nullptr);
    const ArchiveSeries series(*image);
    EXPECT_EQ(series.SeriesCount(), StoredMeasurements(*image).size());
    for (std::size_t s = 0; s < series.SeriesCount(); ++s)
        EXPECT_EQ(std::count(series.Info(s).inputs.begin(), series.Info(s).inputs.end(), 4), 0);

    const double t0 = series.Times()[0];
    EXPECT_EQ(series.Times()[1] - t0, 1.5);
    const struct {
        double from, to;
        std::uint32_t first, end;
    } cases[] = {{t0, t0 + 3, 0, 3},          // both ends included
                 {t0 + 0.1, t0 + 2.9, 1, 2},  // between samples
                 {t0 - 100, t0 - 1, 0, 0},    // before the archive
                 {t0 + 1000, t0 + 2000, 10, 10}};
    for (const auto& c : cases) {
        const SampleRange range = series.Between(c.from, c.to);
        EXPECT_EQ(range.first, c.first) << c.from - t0;
        EXPECT_EQ(range.end, c.end) << c.from - t0;
    }
}

TEST(SeriesReduction, EveryColumnKeepsItsExtremesInSampleOrder) {
    std::mt19937 random(7);
    std::normal_distribution<float> step(0, 1);
    std::vector<double> times;
    std::vector<float> values;
    float value = 0;
    for (int i = 0; i < 20000; ++i) {
        times.push_back(1000 + i * 2.5);
        value += step(random);
        values.push_back(value);
    }
    values[12345] = 500;  // a one-sample spike
    const double from = times[3000];
    const double to = times[17000];
    for (const int columns : {1, 37, 640, 1920}) {
        SCOPED_TRACE(columns);
        std::vector<ReducedPoint> out;
        ReduceMinMax(times, values, {2999, 17002}, from, to, columns, out);
        ASSERT_LE(out.size(), 2u * (columns + 2));
        for (std::size_t k = 1; k < out.size(); ++k)
            ASSERT_LT(out[k - 1].sample, out[k].sample);
        // Each column's smallest and largest value are among the points.
        const auto column = [&](std::size_t i) {
            return static_cast<long>(std::floor((times[i] - from) / (to - from) * columns));
        };
        for (std::size_t i = 2999; i < 17002;) {
            std::size_t end = i;
            float low = values[i], high = values[i];
            while (end < 17002 && column(end) == column(i)) {
                low = std::min(low, values[end]);
                high = std::max(high, values[end]);
                ++end;
            }
            const auto has = [&](float v) {
                return std::any_of(out.begin(), out.end(), [&](const ReducedPoint& p) {
                    return p.value == v && p.sample >= i && p.sample < end;
                });
            };
            EXPECT_TRUE(has(low) && has(high)) << "column of sample " << i;
            i = end;
        }
        EXPECT_TRUE(std::any_of(out.begin(), out.end(),
                                [](const ReducedPoint& p) { return p.sample == 12345; }));
    }
}

TEST(SeriesReduction, FewSamplesAreAllKeptAndGapsLeftOut) {
    const std::vector<double> times = {0, 1, 2, 3, 4};
    const std::vector<float> values = {1, std::numeric_limits<float>::quiet_NaN(), 3, 4, 5};
    std::vector<ReducedPoint> out;
    ReduceMinMax(times, values, {0, 5}, 0, 4, 800, out);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[1].sample, 2u);
    ReduceMinMax(times, values, {3, 3}, 0, 4, 800, out);
    EXPECT_TRUE(out.empty());
}

TEST(TimeArgument, AcceptsTheExportsFormAndShorterOnes) {
    const ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    const double may1 = 1714514400;  // 2024-05-01T00:00:00+02:00
    const struct {
        const char* text;
        double seconds;
    } good[] = {{"2024-05-01", may1},
                {"2024-05-01T13:05", may1 + 13 * 3600 + 300},
                {"2024-05-01 13:05:07", may1 + 13 * 3600 + 307},
                {"2024-05-01T13:05:07.5+02:00", may1 + 13 * 3600 + 307.5},
                {"2024-04-30T22:00:00Z", may1},
                {"2024-05-01T00:00:00-0130", may1 + 2 * 3600 + 5400},
                {"2024-01-01T00:00", 1704063600}};  // standard time in winter
    for (const auto& c : good) {
        const auto parsed = ReadTimeArgument(c.text).seconds;
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(*parsed, c.seconds) << c.text;
    }
    for (const char* bad :
         {"", "yesterday", "2024-5-1", "2024-04-31", "2024-05-01T25:00", "2024-05-01T13",
          "2024-05-01T13:05:07.", "2024-05-01 trailing", "2024-05-01T13:05+2"}) {
        EXPECT_FALSE(ReadTimeArgument(bad).seconds.has_value()) << bad;
    }
}

}  // namespace
}  // namespace vs
