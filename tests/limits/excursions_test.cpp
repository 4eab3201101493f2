/*
 * Checks how samples outside a limit are joined into spells and how the time within, above and
 * below is added up. Timeline lays out sample times and the runs they belong to, and each table
 * row gives values with the spells and minutes expected of EvaluateLimit. Each sample stands for
 * one interval of its run, so durations are counts of samples times the interval. Rows are written
 * in minutes, while the code under test works in seconds. Two tests at the end cover the summary
 * figures and a limit with one side.
 */
#include "limits/excursions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace vs {
namespace {

constexpr double kStart = 1'000'000'000;
constexpr double kMinute = 60;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Samples a minute apart, in deployments a day apart: `lengths` gives the samples of each.
struct Timeline {
    std::vector<double> times;
    std::vector<SampleRun> runs;
    explicit Timeline(std::vector<std::uint32_t> lengths) {
        double base = kStart;
        for (const std::uint32_t length : lengths) {
            const auto first = static_cast<std::uint32_t>(times.size());
            for (std::uint32_t i = 0; i < length; ++i)
                times.push_back(base + i * kMinute);
            // A run is half open: lengths of 3 and 3 give samples 0 to 3 and 3 to 6, the second
            // number being one past the last sample.
            runs.push_back({first, first + length, kMinute});
            // Counted from the start of the deployment, not from its last sample.
            base += 86400;
        }
    }
    SampleTimeline View() const { return {times, runs}; }
};

// An expected excursion. end is one past its last sample, and extreme is the value furthest
// outside the limit.
struct Spell {
    LimitSide side;
    std::uint32_t first;
    std::uint32_t end;
    double minutes;
    float extreme;
};

struct ExcursionCase {
    const char* name;
    std::vector<std::uint32_t> deployments;
    std::vector<float> values;
    // The shortest spell that is listed. It has no effect on the three totals below, which count
    // each sample outside the limit however short its spell.
    double afterMinutes;
    SampleRange range;  // all samples when empty
    std::vector<Spell> spells;
    double withinMinutes;
    double aboveMinutes;
    double belowMinutes;
};

constexpr LimitSide kAbove = LimitSide::kAbove;
constexpr LimitSide kBelow = LimitSide::kBelow;

class ExcursionTable : public testing::TestWithParam<ExcursionCase> {};

TEST_P(ExcursionTable, SpellsAndTimes) {
    const ExcursionCase& c = GetParam();
    const Timeline timeline(c.deployments);
    const SampleRange range =
        c.range.Empty() ? SampleRange{0, static_cast<std::uint32_t>(c.values.size())} : c.range;
    const MeasurementLimit limit{2.0, 8.0};
    const LimitFigures f =
        EvaluateLimit(timeline.View(), c.values, range, limit, c.afterMinutes * kMinute);
    // Fatal on purpose, because the loop uses the same index for both lists.
    ASSERT_EQ(f.excursions.size(), c.spells.size());
    for (std::size_t k = 0; k < c.spells.size(); ++k) {
        SCOPED_TRACE(k);
        const Excursion& e = f.excursions[k];
        EXPECT_EQ(e.side, c.spells[k].side);
        EXPECT_EQ(e.firstSample, c.spells[k].first);
        EXPECT_EQ(e.endSample, c.spells[k].end);
        EXPECT_EQ(e.start, timeline.times[c.spells[k].first]);
        // Exact comparison works here because whole multiples of 60 have no rounding error in a
        // double.
        EXPECT_EQ(e.duration, c.spells[k].minutes * kMinute);
        EXPECT_EQ(e.extreme, c.spells[k].extreme);
    }
    EXPECT_EQ(f.within, c.withinMinutes * kMinute);
    EXPECT_EQ(f.above, c.aboveMinutes * kMinute);
    EXPECT_EQ(f.below, c.belowMinutes * kMinute);
}

// The next float after 8, about 0.00000095 higher. The table expects it to be within, as a reader
// sees "8", while 8.00001f, some ten steps higher, is above.
const float kJustAboveEight = std::nextafter(8.0f, 9.0f);  // shown as "8"

// With a minimum of 2 minutes, the values 9, 9, 5, 9, 5 list the first spell, which lasts exactly
// 2, and drop the single 9, yet the time above is 3. The NaN row has three samples but 2 minutes
// in total, because the NaN belongs to none of the three sums. The range 1 to 3 makes the spell
// begin at sample 1 although sample 0 is above too.
INSTANTIATE_TEST_SUITE_P(
    Limits, ExcursionTable,
    testing::Values(
        ExcursionCase{"AtTheVeryStart", {4}, {9, 5, 5, 5}, 0, {}, {{kAbove, 0, 1, 1, 9}}, 3, 1, 0},
        // The last sample stands for one interval, so a spell there has a length.
        ExcursionCase{
            "AtTheVeryEnd", {4}, {5, 5, 9.5f, 10}, 0, {}, {{kAbove, 2, 4, 2, 10}}, 2, 2, 0},
        ExcursionCase{"OneSampleLong", {4}, {5, 1, 5, 5}, 0, {}, {{kBelow, 1, 2, 1, 1}}, 3, 0, 1},
        ExcursionCase{
            "ExactlyOnTheLimitsIsWithin", {4}, {2, 8, kJustAboveEight, 5}, 0, {}, {}, 4, 0, 0},
        ExcursionCase{"AHairAboveAsShownIsOutside",
                      {2},
                      {8.00001f, 5},
                      0,
                      {},
                      {{kAbove, 0, 1, 1, 8.00001f}},
                      1,
                      1,
                      0},
        // Still above when the first deployment ends and when the next begins: the day
        // between is no time at all, and each deployment has a spell of its own.
        ExcursionCase{"AcrossAGapBetweenDeployments",
                      {3, 3},
                      {5, 9, 12, 11, 9, 5},
                      0,
                      {},
                      {{kAbove, 1, 3, 2, 12}, {kAbove, 3, 5, 2, 11}},
                      2,
                      4,
                      0},
        ExcursionCase{"StraightFromAboveToBelowIsTwo",
                      {3},
                      {9, 1, 5},
                      0,
                      {},
                      {{kAbove, 0, 1, 1, 9}, {kBelow, 1, 2, 1, 1}},
                      1,
                      1,
                      1},
        ExcursionCase{"AValueThatIsNoNumberEndsASpell",
                      {3},
                      {9, kNaN, 9},
                      0,
                      {},
                      {{kAbove, 0, 1, 1, 9}, {kAbove, 2, 3, 1, 9}},
                      0,
                      2,
                      0},
        // Too short to count, yet the time above is all there.
        ExcursionCase{"ShorterThanTheMinimumDoesNotCount",
                      {5},
                      {9, 9, 5, 9, 5},
                      2,
                      {},
                      {{kAbove, 0, 2, 2, 9}},
                      2,
                      3,
                      0},
        ExcursionCase{
            "ARangeCutsTheSpell", {4}, {9, 9, 10, 5}, 0, {1, 3}, {{kAbove, 1, 3, 2, 10}}, 0, 2, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LimitFigures, SharesFirstLastAndLongest) {
    const Timeline timeline({10});
    // Three spells: sample 1 above, samples 3 to 5 below, samples 7 and 8 above. No minimum is
    // passed, and the one-minute spell is still listed.
    const std::vector<float> values{5, 9, 5, 1, 1, 1, 5, 9, 9, kNaN};
    const LimitFigures f = EvaluateLimit(timeline.View(), values, {0, 10}, {2.0, 8.0});
    ASSERT_EQ(f.excursions.size(), 3u);
    EXPECT_EQ(f.First()->firstSample, 1u);
    EXPECT_EQ(f.Last()->firstSample, 7u);
    EXPECT_EQ(f.Longest()->firstSample, 3u);
    EXPECT_EQ(f.unknown, kMinute);
    // Samples 0, 2 and 6 are within, so 3 minutes. The share is taken of the 9 minutes with a
    // known value, not of all 10, so gaps in the data do not lower it.
    EXPECT_DOUBLE_EQ(f.Share(f.within), 3.0 / 9);
    EXPECT_DOUBLE_EQ(f.Share(f.below), 3.0 / 9);
    // With no time at all the share must be 0 and not the result of dividing zero by zero.
    EXPECT_EQ(LimitFigures{}.Share(0), 0);
}

TEST(LimitFigures, OneSidedLimit) {
    const Timeline timeline({3});
    const std::vector<float> values{-40, 71, 70};
    const LimitFigures f =
        EvaluateLimit(timeline.View(), values, {0, 3}, MeasurementLimit{std::nullopt, 70.0});
    ASSERT_EQ(f.excursions.size(), 1u);
    EXPECT_EQ(f.excursions[0].firstSample, 1u);
    EXPECT_EQ(f.within, 2 * kMinute);
}

}  // namespace
}  // namespace vs
