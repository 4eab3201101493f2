// The median of repeated measurements: steadier than the mean on a machine that other work
// interrupts now and then.
#pragma once

#include <algorithm>
#include <vector>

namespace vs::bench {

inline double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace vs::bench
