// Round ranges for value axes.
#include <gtest/gtest.h>

#include "archive/value_ticks.h"

namespace vs::test {
namespace {

TEST(ValueTicks, RoundStepsAndEndsAroundTheValues) {
    const struct {
        const char* name;
        double low, high;
        // The most ticks allowed. From -50.8 to 55.5 a step of 20 needs 7, so with room for 6 the
        // step becomes 50 and the range widens to -100 to 100.
        int ticks;
        double min, max, step;
        // Both ends are counted: (22 - 20) / 0.5 + 1 = 5.
        int count;
    } cases[] = {
        {"tenths", 20.13, 21.87, 5, 20.0, 22.0, 0.5, 5},
        {"across zero", -50.8, 55.5, 7, -60.0, 60.0, 20.0, 7},
        {"across zero, less room", -50.8, 55.5, 6, -100.0, 100.0, 50.0, 5},
        {"large", 1013.2, 1031.9, 5, 1010.0, 1040.0, 10.0, 4},
        {"small", 0.0012, 0.0049, 5, 0.001, 0.005, 0.001, 5},
        {"a single value", 21.5, 21.5, 5, 20.0, 23.0, 1.0, 4},
        {"zero alone", 0.0, 0.0, 5, -0.5, 0.5, 0.5, 3},
    };
    for (const auto& c : cases) {
        const ValueTicks ticks = NiceValueTicks(c.low, c.high, c.ticks);
        EXPECT_DOUBLE_EQ(ticks.min, c.min) << c.name;
        EXPECT_DOUBLE_EQ(ticks.max, c.max) << c.name;
        EXPECT_DOUBLE_EQ(ticks.step, c.step) << c.name;
        EXPECT_EQ(ticks.count, c.count) << c.name;
        // Checked without the rounding tolerance of EXPECT_DOUBLE_EQ, so no value may fall outside
        // the axis even by a rounding error.
        EXPECT_LE(ticks.min, c.low) << c.name;
        EXPECT_GE(ticks.max, c.high) << c.name;
    }
}

}  // namespace
}  // namespace vs::test
