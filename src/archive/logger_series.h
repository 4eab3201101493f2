// One logger's record over the years: every sample of every deployment that its saved copies
// hold, in time order, each sample once, as one table (sample_table.h).
//
// Copies of one deployment overlap: a copy saved while the logger was still recording is part
// of a later one, and copies of a ring that has gone round hold overlapping stretches of it.
// A sample is known by its deployment (the launch header, deployment_identity.h) and its
// number in that deployment (the image's index offset plus its index), and is taken from
// the best copy that holds it: the one that reaches furthest, then the longer. A copy that
// another one extends byte for byte (copy_extension.h) adds nothing and is left out.
//
// Columns are the union of the deployments' stored measurements, keyed by quantity, unit and
// input channels, so that the same quantity on the same channel is one column whatever the
// layout around it: "Temperature (°C) [ch 0]". A deployment without a column leaves it empty,
// and the time between deployments stays a gap.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "archive/sample_table.h"
#include "image/logger_image.h"

namespace vs {

// A saved copy for a series: a complete, valid image, and what is known of its bytes.
struct SeriesCopy {
    const LoggerImage* image = nullptr;
    std::string checked = "unknown";  // as TableDeployment::checked
    std::string file;
};

// Samples taken from `from` to `to`, both included, Unix times; unset ends are open.
struct SeriesWindow {
    std::optional<std::int64_t> from;
    std::optional<std::int64_t> to;
};

struct LoggerSeries {
    SampleTable table;  // refers to the copies' images, which must outlive it
    // Indexes of the copies that were not taken: of another logger than the first copy's.
    std::vector<std::size_t> otherLoggers;
};

// The series of the logger of copies[0]. Deployments without a sample in the window are left
// out; the facts of a deployment are those of its best copy.
LoggerSeries BuildLoggerSeries(std::span<const SeriesCopy> copies, const SeriesWindow& window = {});

// The heading of a series column: the measurement's quantity and unit and its input channels,
// "Temperature (°C) [ch 0]"; `occurrence` counts earlier measurements of the same layout with
// the same key (a second one is "... [ch 0] #2").
std::string SeriesColumnName(const MeasurementLabel& label, std::uint32_t occurrence);

}  // namespace vs
