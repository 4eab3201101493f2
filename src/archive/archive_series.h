// The stored measurements of an archive as plain arrays, computed once: the sample times and,
// per measurement, its value at every sample. The viewer plots, tabulates and summarises from
// here, so that zooming and scrolling never decode the image again, and `vaultscan stats`
// reads the same arrays. Measurements on the slot that archives leave empty are not taken.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "archive/calibration.h"
#include "archive/measurement_columns.h"
#include "archive/sample_runs.h"
#include "image/logger_image.h"

namespace vs {

// A stored measurement: its label, as every front end shows it, and its number.
struct SeriesInfo : MeasurementLabel {
    std::uint32_t measurement = 0;  // number in the image's layout
    // The calibration its values were corrected by (Calibrate); none: the values as stored.
    std::optional<CalibrationEntry> calibration;
};

class ArchiveSeries {
public:
    explicit ArchiveSeries(const LoggerImage& image);

    std::uint32_t SampleCount() const { return static_cast<std::uint32_t>(times_.size()); }
    SampleRange All() const { return {0, SampleCount()}; }
    std::size_t SeriesCount() const { return info_.size(); }
    const SeriesInfo& Info(std::size_t series) const { return info_[series]; }
    std::span<const float> Values(std::size_t series) const {
        return {values_.data() + series * times_.size(), times_.size()};
    }
    // Seconds of the calendar-time scale, with .5 on a half second. Sample times increase
    // strictly in a valid archive, so this is sorted.
    std::span<const double> Times() const { return times_; }
    // The time of sample 0, which an archive has even when it holds no samples.
    double Start() const { return start_; }
    // Corrects every series for which `entries` hold a calibration of logger `serial` in
    // force at the archive's start (CalibrationFor), once: a series already corrected is left
    // as it is. Answers how many series were corrected.
    std::size_t Calibrate(std::span<const CalibrationEntry> entries, std::uint32_t serial);

    // One run: every sample at the archive's interval.
    SampleTimeline Timeline() const { return {times_, {&run_, 1}}; }
    // The samples whose times lie between `from` and `to`, both included.
    SampleRange Between(double from, double to) const;

private:
    std::vector<SeriesInfo> info_;
    std::vector<double> times_;
    double start_ = 0;
    SampleRun run_;
    std::vector<float> values_;  // series after series, SampleCount() values each
};

// The time of a sample as ArchiveSeries keeps it.
double SampleSeconds(const LoggerImage& image, std::uint32_t index);

}  // namespace vs
