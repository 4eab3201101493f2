/*
 * Decodes an image once into sample times and one flat array of values, which the other methods
 * then read or correct in place. Calibrate relies on the start time taken by the constructor, and
 * Between on the times being sorted.
 */
#include "archive/archive_series.h"

#include <algorithm>

#include "archive/stored_measurements.h"
#include "core/vector_state.h"

namespace vs {

double SampleSeconds(const LoggerImage& image, std::uint32_t index) {
    std::time_t time = 0;
    std::uint8_t half = 0;
    image.SampleTime(index, time, half);
    return static_cast<double>(time) + (half != 0 ? 0.5 : 0.0);
}

ArchiveSeries::ArchiveSeries(const LoggerImage& image) {
    const std::vector<MeasurementLabel> labels = MeasurementLabels(image);
    for (const std::uint32_t m : StoredMeasurements(image))
        info_.push_back(SeriesInfo{labels[m], m, std::nullopt});
    const ChannelLayout* layout = image.Layout();

    start_ = SampleSeconds(image, 0);
    const std::uint32_t points = image.PointCount();
    times_.resize(points);
    // The interval counts half seconds, so 20 becomes 10.0 seconds.
    run_ = {0, points, image.Interval() / 2.0};
    // Sample i of series s lies at s * points + i: with 100 points, sample 5 of series 2 is at
    // 205.
    values_.resize(static_cast<std::size_t>(points) * info_.size());
    std::vector<float> row(layout != nullptr ? layout->MeasurementCount() : 0);
    ClearUpperVectorState();
    for (std::uint32_t i = 0; i < points; ++i) {
        times_[i] = SampleSeconds(image, i);
        if (info_.empty())
            continue;
        image.SampleValues(i, row);
        for (std::size_t s = 0; s < info_.size(); ++s)
            values_[s * points + i] = row[info_[s].measurement];
    }
}

std::size_t ArchiveSeries::Calibrate(std::span<const CalibrationEntry> entries,
                                     std::uint32_t serial) {
    std::size_t corrected = 0;
    for (std::size_t s = 0; s < info_.size(); ++s) {
        if (info_[s].calibration)
            continue;
        std::optional<CalibrationEntry> entry = CalibrationFor(entries, serial, info_[s], start_);
        if (!entry)
            continue;
        // The correction must be applied before the entry is moved away. The stored entry then
        // marks the series, so a second call cannot correct it twice.
        ApplyCorrection(entry->correction, {values_.data() + s * times_.size(), times_.size()});
        info_[s].calibration = std::move(entry);
        ++corrected;
    }
    return corrected;
}

SampleRange ArchiveSeries::Between(double from, double to) const {
    // The search for the end begins at first, so a `from` later than `to` gives an empty range.
    // Times 10, 20, 30 between 10 and 20 give samples 0 up to, not including, 2.
    const auto first = std::lower_bound(times_.begin(), times_.end(), from);
    const auto end = std::upper_bound(first, times_.end(), to);
    return {static_cast<std::uint32_t>(first - times_.begin()),
            static_cast<std::uint32_t>(end - times_.begin())};
}

}  // namespace vs
