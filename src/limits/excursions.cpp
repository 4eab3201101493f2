/*
 * Walks the samples of a range once, adds each one's seconds to within, above, below or unknown,
 * and joins neighbouring samples on the same side into excursions. At most one excursion is open
 * at a time; close files it, and runs at a change of side, a return within limits, an unknown
 * value and the end of the walk.
 */
#include "limits/excursions.h"

#include <cmath>

namespace vs {

double LimitFigures::Share(double seconds) const {
    // Unknown time is not part of the divisor, so the shares of within, above and below add up to
    // 1.
    const double observed = Observed();
    return observed > 0 ? seconds / observed : 0;
}

const Excursion* LimitFigures::First() const {
    return excursions.empty() ? nullptr : &excursions.front();
}

const Excursion* LimitFigures::Last() const {
    return excursions.empty() ? nullptr : &excursions.back();
}

const Excursion* LimitFigures::Longest() const {
    const Excursion* longest = nullptr;
    for (const Excursion& e : excursions) {
        // Strictly longer, so that the earliest of equals stays.
        if (longest == nullptr || e.duration > longest->duration)
            longest = &e;
    }
    return longest;
}

LimitFigures EvaluateLimit(const SampleTimeline& timeline, std::span<const float> values,
                           SampleRange range, const MeasurementLimit& limit,
                           double minimumDuration) {
    LimitFigures figures;
    std::optional<Excursion> open;
    const auto close = [&] {
        if (!open)
            return;
        // With a minimum of 900 seconds, two samples of 600 on one side make 1200 and are kept;
        // one alone only raises shortExcursions.
        if (open->duration >= minimumDuration)
            figures.excursions.push_back(*open);
        else
            ++figures.shortExcursions;
        open.reset();
    };
    // Keeps values[sample] in bounds when the range reaches past the values.
    if (range.end > values.size())
        range.end = static_cast<std::uint32_t>(values.size());
    ForEachSampleSpan(
        timeline, range,
        [&](std::uint32_t sample, double seconds) {
            const float value = values[sample];
            if (std::isnan(value)) {
                figures.unknown += seconds;
                close();
                return;
            }
            std::optional<LimitSide> side;
            if (limit.Above(value)) {
                side = LimitSide::kAbove;
                figures.above += seconds;
            } else if (limit.Below(value)) {
                side = LimitSide::kBelow;
                figures.below += seconds;
            } else {
                figures.within += seconds;
            }
            // A jump from above straight to below ends one excursion, and the same sample opens
            // the next.
            if (open && (!side || *side != open->side))
                close();
            if (!side)
                return;
            if (!open) {
                // Duration starts at 0 because this sample's seconds are added just below, as for
                // every later one.
                open = Excursion{*side, sample, sample + 1, timeline.times[sample],
                                 0,     value,  sample,     timeline.times[sample]};
            }
            open->endSample = sample + 1;
            open->duration += seconds;
            const bool further =
                *side == LimitSide::kAbove ? value > open->extreme : value < open->extreme;
            if (further) {
                open->extreme = value;
                open->extremeSample = sample;
                open->extremeTime = timeline.times[sample];
            }
        },
        close);
    // Files an excursion still open after the last sample; with none open it does nothing.
    close();
    return figures;
}

}  // namespace vs
