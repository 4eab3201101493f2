#include "archive/value_ticks.h"

#include <algorithm>
#include <cmath>

namespace vs {

namespace {

// The nearest of 1, 2, 5 or 10 times the power of ten below `x`.
double NiceNumber(double x) {
    const double power = std::pow(10.0, std::floor(std::log10(x)));
    const double q = x / power;
    return (q < 1.5 ? 1 : q < 3 ? 2 : q < 7 ? 5 : 10) * power;
}

}  // namespace

ValueTicks NiceValueTicks(double low, double high, int ticks) {
    ticks = std::max(ticks, 2);
    if (!(high > low)) {
        const double middle = std::isfinite(low) ? low : 0;
        const double half = std::max(std::abs(middle) * 0.05, 0.5);
        low = middle - half;
        high = middle + half;
    }
    const double step = NiceNumber((high - low) / (ticks - 1));
    ValueTicks result;
    const double first = std::floor(low / step);
    const double last = std::ceil(high / step);
    result.step = step;
    result.count = static_cast<int>(last - first) + 1;
    result.min = first * step;
    result.max = last * step;
    return result;
}

}  // namespace vs
