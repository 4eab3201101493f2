/*
 * Looks up the bounds of a unit and tests values against them.
 */
#include "archive/physical_range.h"

namespace vs {

std::optional<PhysicalRange> PhysicalRangeOf(std::string_view unit) {
    if (unit == "%")
        return PhysicalRange{0.0, 100.0};
    return std::nullopt;
}

bool OutsidePhysicalRange(std::string_view unit, double value) {
    const std::optional<PhysicalRange> range = PhysicalRangeOf(unit);
    // The bounds themselves count as inside, and so does NaN, which fails both comparisons.
    return range && (value < range->low || value > range->high);
}

}  // namespace vs
