/*
 * Checks that OutsidePhysicalRange accepts percentages from 0 to 100 with both ends included,
 * reports -0.1 and 100.5, and sets no bounds on degrees or volts.
 */
#include "archive/physical_range.h"

#include <gtest/gtest.h>

namespace vs {
namespace {

TEST(PhysicalRange, PercentagesLieBetweenNoneAndAll) {
    const struct {
        const char* unit;
        double value;
        bool outside;
    } cases[] = {
        {"%", 0.0, false},
        {"%", 100.0, false},
        {"%", -0.1, true},
        {"%", 100.5, true},
        {"\xC2\xB0"
         "C",
         -40.0, false},  // temperatures have no bounds here
        {"V", 250.0, false},
        {"", -1.0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OutsidePhysicalRange(c.unit, c.value), c.outside) << c.unit << " " << c.value;
    }
}

}  // namespace
}  // namespace vs
