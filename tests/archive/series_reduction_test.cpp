/*
 * Checks ReduceMinMax, which thins a series to a few points per plot column. A seeded random walk
 * with one spike is reduced at several widths, and the test then works out each column's extremes
 * itself and looks for them in the result. A small second case covers gaps and an empty range.
 */
#include "archive/series_reduction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace vs {
namespace {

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
        // The range is half-open and reaches one sample before `from`, which falls in column -1,
        // while samples at or after `to` fall in column `columns`. That makes columns + 2 groups
        // of at most two points each, so 6 points for one column.
        ASSERT_LE(out.size(), 2u * (columns + 2));
        for (std::size_t k = 1; k < out.size(); ++k)
            ASSERT_LT(out[k - 1].sample, out[k].sample);
        // Each column's smallest and largest value are among the points.
        const auto column = [&](std::size_t i) {
            // The floor matters for sample 2999: a plain cast rounds towards zero and would put it
            // in column 0.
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
    // The same vector is passed again, so an empty range must also clear the points of the call
    // before.
    ReduceMinMax(times, values, {3, 3}, 0, 4, 800, out);
    EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace vs
