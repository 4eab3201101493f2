/*
 * Finds the smallest and largest finite value of each pixel column in one pass over the samples.
 * Samples of one column must be consecutive, which sorted times ensure: a change of column writes
 * out the column before, and a last flush writes the one still open.
 */
#include "archive/series_reduction.h"

#include <algorithm>
#include <cmath>

namespace vs {

void ReduceMinMax(std::span<const double> times, std::span<const float> values, SampleRange range,
                  double from, double to, int columns, std::vector<ReducedPoint>& out) {
    out.clear();
    // A range that reaches past either array is cut to the shorter one.
    const std::size_t end = std::min({std::size_t{range.end}, times.size(), values.size()});
    if (range.first >= end)
        return;
    columns = std::max(columns, 1);
    const double span = to > from ? to - from : 1.0;

    // The column being gathered: its extremes, to be written once the next column begins.
    long column = 0;
    bool open = false;
    ReducedPoint low;
    ReducedPoint high;
    const auto flush = [&] {
        if (!open)
            return;
        if (low.sample == high.sample) {
            out.push_back(low);
        } else if (low.sample < high.sample) {
            out.push_back(low);
            out.push_back(high);
        } else {
            out.push_back(high);
            out.push_back(low);
        }
    };
    for (std::size_t i = range.first; i < end; ++i) {
        const float value = values[i];
        if (!std::isfinite(value))
            continue;
        // With `from` 0, `to` 100 and 50 columns, time 51 gives column 25, and time 100 gives 50,
        // already the extra column on the right.
        const double position = std::floor((times[i] - from) / span * columns);
        // Clamped while still a double, because casting a value too large for long is undefined.
        const long c = static_cast<long>(std::clamp(position, -1.0, double(columns)));
        const ReducedPoint point{static_cast<std::uint32_t>(i), value};
        if (!open || c != column) {
            flush();
            column = c;
            open = true;
            low = high = point;
            continue;
        }
        // Strict comparisons keep the earliest of equal values, so a flat column yields a single
        // point.
        if (value < low.value)
            low = point;
        if (value > high.value)
            high = point;
    }
    flush();
}

}  // namespace vs
