#include "archive/value_ticks.h"

#include <algorithm>
#include <cmath>

namespace vs {

namespace {

// 1, 2 or 5 times a power of ten: the largest not above `x`, and the one after a step.
double NiceAtOrBelow(double x) {
    const double power = std::pow(10.0, std::floor(std::log10(x)));
    const double q = x / power;
    return (q >= 5 ? 5 : q >= 2 ? 2 : 1) * power;
}

double NextNice(double step) {
    const double power = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
    const double q = std::round(step / power);
    return (q < 2 ? 2 : q < 5 ? 5 : 10) * power;
}

}  // namespace

ValueTicks NiceValueTicks(double low, double high, int maxTicks) {
    maxTicks = std::max(maxTicks, 2);
    if (!(high > low)) {
        const double middle = std::isfinite(low) ? low : 0;
        const double half = std::max(std::abs(middle) * 0.05, 0.5);
        low = middle - half;
        high = middle + half;
    }
    // The finest round step whose ticks, from the one at or below `low` to the one at or
    // above `high`, are no more than allowed: the tightest range of those steps.
    ValueTicks result;
    for (double step = NiceAtOrBelow((high - low) / (maxTicks - 1));; step = NextNice(step)) {
        const double first = std::floor(low / step);
        const double last = std::ceil(high / step);
        const int count = static_cast<int>(last - first) + 1;
        if (count <= maxTicks) {
            result.step = step;
            result.count = count;
            result.min = first * step;
            result.max = last * step;
            return result;
        }
    }
}

}  // namespace vs
