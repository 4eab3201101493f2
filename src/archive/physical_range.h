// The values a measured quantity can physically take, where it is bounded: a percentage
// (relative humidity, a battery's charge) lies between 0 and 100. A value outside says the
// sensor, its wiring or its calibration is at fault, not the weather.
#pragma once

#include <optional>
#include <string_view>

namespace vs {

struct PhysicalRange {
    double low;
    double high;
};

// The bounds of a quantity measured in `unit` (as the channel layout names it, "%"); none
// for quantities that have no bounds of their own (temperature, voltage, ...).
std::optional<PhysicalRange> PhysicalRangeOf(std::string_view unit);

bool OutsidePhysicalRange(std::string_view unit, double value);

}  // namespace vs
