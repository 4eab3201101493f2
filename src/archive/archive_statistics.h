// Summary figures of a measurement over a run of samples: how many values, the smallest and
// the largest with the sample each was first reached at, the mean and the standard
// deviation. The viewer's table and `vaultscan stats` both come from here.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "archive/archive_series.h"

namespace vs {

struct SeriesStatistics {
    std::uint32_t count = 0;    // values in the range that are numbers
    std::uint32_t missing = 0;  // values in the range that are not (a conversion can give NaN)
    float minimum = 0;
    std::uint32_t minimumSample = 0;  // first sample holding the minimum
    float maximum = 0;
    std::uint32_t maximumSample = 0;
    double mean = 0;
    // The sample standard deviation (divisor count - 1), as spreadsheets' STDEV gives it;
    // none for fewer than two values, where it is not defined.
    std::optional<double> stddev;
};

// Over samples range.first to range.end - 1 of `values`; a range past the values is cut.
SeriesStatistics ComputeStatistics(std::span<const float> values, SampleRange range);

// One entry per series of the archive, in series order.
std::vector<SeriesStatistics> ComputeStatistics(const ArchiveSeries& series, SampleRange range);

}  // namespace vs
