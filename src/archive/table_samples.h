// A table's samples as arrays over time, for the figures that follow time rather than rows:
// limits and excursions, the mean kinetic temperature, a report's plot. A logger's series
// becomes one run per deployment (the copies it was taken from follow on from each other
// within a deployment), with the gaps between deployments left as gaps.
#pragma once

#include <vector>

#include "archive/sample_runs.h"
#include "archive/sample_table.h"

namespace vs {

struct TableSamples {
    std::vector<double> times;  // seconds of the calendar-time scale, as ArchiveSeries has them
    std::vector<SampleRun> runs;
    std::vector<std::vector<float>> values;  // per column of the table, NaN where it is empty

    SampleTimeline Timeline() const { return {times, runs}; }
};

TableSamples SamplesOfTable(const SampleTable& table);

}  // namespace vs
