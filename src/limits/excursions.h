// How a measurement kept to its limits over a range of samples: how long it was within, above
// and below them, and its excursions, the spells outside. A sample stands for the time until
// the next sample of its run (archive/sample_runs.h); a gap between deployments is no time at
// all, and an excursion that is still outside when a deployment ends is over there: nobody
// saw the value during the gap. A value that is not a number (a broken sensor) is time
// unknown, and ends an excursion too.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "archive/sample_runs.h"
#include "limits/measurement_limit.h"

namespace vs {

enum class LimitSide { kBelow, kAbove };

struct Excursion {
    LimitSide side = LimitSide::kAbove;
    std::uint32_t firstSample = 0;  // the first sample outside
    std::uint32_t endSample = 0;    // one past the last sample outside
    double start = 0;               // the time of the first sample outside
    double duration = 0;            // seconds: the time its samples stand for
    float extreme = 0;              // the highest value above, the lowest below
    std::uint32_t extremeSample = 0;
    double extremeTime = 0;
    double End() const { return start + duration; }
};

struct LimitFigures {
    double within = 0;  // seconds
    double above = 0;
    double below = 0;
    double unknown = 0;  // values that are not numbers
    // The excursions that count (those lasting at least the rule's minimum), in time order.
    std::vector<Excursion> excursions;
    // Excursions too short to count.
    std::uint32_t shortExcursions = 0;

    double Observed() const { return within + above + below; }
    // The part of the observed time, 0 to 1; 0 when nothing was observed.
    double Share(double seconds) const;
    const Excursion* First() const;
    const Excursion* Last() const;
    const Excursion* Longest() const;  // the first of the longest
};

// Over the samples of `range` in `timeline`; `values` is parallel to its times. An excursion
// counts when it lasts at least `minimumDuration` seconds.
LimitFigures EvaluateLimit(const SampleTimeline& timeline, std::span<const float> values,
                           SampleRange range, const MeasurementLimit& limit,
                           double minimumDuration = 0);

}  // namespace vs
