// What a printed report says about one deployment, gathered before anything is drawn: the
// archive's facts, its series (corrected when calibrated values were asked for), the range
// reported, the statistics and the limits' figures of every measurement, and the file's
// digest. The command line and the viewer make sections; report_writer.h draws them.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "archive/archive_series.h"
#include "archive/archive_statistics.h"
#include "archive/calibration.h"
#include "archive/iso_time.h"
#include "image/logger_image.h"
#include "limits/measurement_evaluation.h"

namespace vs {

enum class Paper { kA4, kLetter };

struct ReportOptions {
    EvaluationOptions evaluation;  // limits, minimum excursion length, activation energy
    // Applied only when `calibrated` is set; every correction applied is named on the page.
    bool calibrated = false;
    std::span<const CalibrationEntry> calibrations;
    std::optional<double> from;  // the samples reported; open ends take all
    std::optional<double> to;
    TimeBase base = TimeBase::kLocal;
    std::optional<Paper> paper;  // none: the locale's (PaperOfLocale)
};

struct ReportSection {
    std::string file;    // the archive file's path, as given
    std::string sha256;  // of the file's bytes; empty when it could not be read again
    std::shared_ptr<const LoggerImage> image;
    ArchiveSeries series;
    SampleRange range;
    std::vector<SeriesStatistics> statistics;        // one per series
    std::vector<MeasurementEvaluation> evaluations;  // one per series
};

// The section of archive `image` read from `file`. `options.evaluation.rules` must outlive
// the section (its evaluations point into them).
ReportSection MakeReportSection(const std::string& file, std::shared_ptr<const LoggerImage> image,
                                const ReportOptions& options);

}  // namespace vs
