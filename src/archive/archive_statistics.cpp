/*
 * Computes the extremes, mean and standard deviation of a range of samples in one pass, for one
 * series or for each series of an archive. Values that are not finite are counted as missing and
 * enter no other figure.
 */
#include "archive/archive_statistics.h"

#include <algorithm>
#include <cmath>

namespace vs {

SeriesStatistics ComputeStatistics(std::span<const float> values, SampleRange range) {
    SeriesStatistics figures;
    const auto end = std::min<std::size_t>(range.end, values.size());
    // Welford's running mean and sum of squared deviations: one pass, and no loss of
    // precision when the values sit far from zero (pressures, kelvins).
    double mean = 0;
    double squares = 0;
    for (std::size_t i = range.first; i < end; ++i) {
        const float value = values[i];
        if (!std::isfinite(value)) {
            ++figures.missing;
            continue;
        }
        const auto sample = static_cast<std::uint32_t>(i);
        // The first finite value sets both extremes; on a tie the earliest sample stays.
        if (figures.count == 0 || value < figures.minimum) {
            figures.minimum = value;
            figures.minimumSample = sample;
        }
        if (figures.count == 0 || value > figures.maximum) {
            figures.maximum = value;
            figures.maximumSample = sample;
        }
        ++figures.count;
        const double delta = value - mean;
        mean += delta / figures.count;
        // Uses the deviation from both the old and the new mean: for 2 then 4, delta is 2, the
        // mean becomes 3 and squares 2 * 1 = 2.
        squares += delta * (value - mean);
    }
    figures.mean = mean;
    // Dividing by count - 1 needs at least two values.
    if (figures.count > 1)
        figures.stddev = std::sqrt(squares / (figures.count - 1));
    return figures;
}

std::vector<SeriesStatistics> ComputeStatistics(const ArchiveSeries& series, SampleRange range) {
    std::vector<SeriesStatistics> all;
    all.reserve(series.SeriesCount());
    for (std::size_t s = 0; s < series.SeriesCount(); ++s)
        all.push_back(ComputeStatistics(series.Values(s), range));
    return all;
}

}  // namespace vs
