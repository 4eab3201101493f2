// What a plot draws of a long series: per pixel column, the smallest and the largest value
// that falls into it, in the order they were taken. A line through these points covers
// exactly the pixels the full series would, so every peak and dip stays visible, while the
// plot never holds more than two points per column whatever the archive's length.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "archive/archive_series.h"

namespace vs {

struct ReducedPoint {
    std::uint32_t sample = 0;
    float value = 0;
};

// The columns split the time span `from` to `to` evenly; `times` and `values` are parallel
// and `times` is sorted. Only samples in `range` are looked at (the caller takes one more
// each side of the view, so the line runs on to the plot's edges; whatever lies outside the
// span counts as one more column on its side). Values that are not numbers are left out.
// `out` is replaced.
void ReduceMinMax(std::span<const double> times, std::span<const float> values, SampleRange range,
                  double from, double to, int columns, std::vector<ReducedPoint>& out);

}  // namespace vs
