// The range and ticks of a value axis: round steps (1, 2 or 5 times a power of ten) and ends
// on a tick, around the values shown. Toolkit-free, like the time axis' ticks, for the screen
// and for printed reports.
#pragma once

namespace vs {

struct ValueTicks {
    double min = 0;
    double max = 1;
    int count = 2;  // ticks from min to max, both ends included
    double step = 1;
};

// The tightest range of round ticks around `low` to `high` with no more than `maxTicks` of
// them (at least 2). An empty or reversed span gets a step around its value.
ValueTicks NiceValueTicks(double low, double high, int maxTicks);

}  // namespace vs
