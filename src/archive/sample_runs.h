// Where samples were taken one after another, and where nothing was recorded. An archive is
// one run; a logger's series over several deployments is one run per deployment, with gaps
// between them that belong to no run. Time figures (how long a value was within its limits,
// how long an excursion lasted) count a sample as standing for the time until the next sample
// of its run, and the last sample of a run for one interval: a gap is neither.
#pragma once

#include <cstdint>
#include <span>

namespace vs {

// Samples first to end - 1.
struct SampleRange {
    std::uint32_t first = 0;
    std::uint32_t end = 0;
    bool Empty() const { return end <= first; }
    std::uint32_t Count() const { return Empty() ? 0 : end - first; }
};

// Samples first to end - 1, taken every `interval` seconds.
struct SampleRun {
    std::uint32_t first = 0;
    std::uint32_t end = 0;
    double interval = 0;
};

// The sample times (sorted) and the runs they fall into, in time order; a sample that lies in
// no run stands for no time.
struct SampleTimeline {
    std::span<const double> times;
    std::span<const SampleRun> runs;
};

// Calls `visit(sample, seconds)` for every sample of `range` that lies in a run, in order,
// with the time it stands for, and `gap()` where the next visited sample does not follow on
// from the one before (between runs).
template <typename Visit, typename Gap>
void ForEachSampleSpan(const SampleTimeline& timeline, SampleRange range, Visit&& visit,
                       Gap&& gap) {
    bool any = false;
    for (const SampleRun& run : timeline.runs) {
        const std::uint32_t first = run.first > range.first ? run.first : range.first;
        const std::uint32_t end = run.end < range.end ? run.end : range.end;
        const std::uint32_t last =
            end < timeline.times.size() ? end : static_cast<std::uint32_t>(timeline.times.size());
        if (first >= last)
            continue;
        if (any)
            gap();
        any = true;
        for (std::uint32_t i = first; i < last; ++i) {
            const double seconds = i + 1 < run.end && i + 1 < timeline.times.size()
                                       ? timeline.times[i + 1] - timeline.times[i]
                                       : run.interval;
            visit(i, seconds > 0 ? seconds : 0.0);
        }
    }
}

}  // namespace vs
