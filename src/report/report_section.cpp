/*
 * Gathers one deployment's figures in a fixed order: the series is built from the image, corrected
 * if asked, cut to the range, then measured, so statistics and limits rest on the same values and
 * samples.
 */
#include "report/report_section.h"

#include <limits>

#include "archive/text_encoding.h"
#include "library/file_digest.h"

namespace vs {

ReportSection MakeReportSection(const std::string& file, std::shared_ptr<const LoggerImage> image,
                                const ReportOptions& options) {
    ReportSection section{
        file, Sha256OfArchiveFile(file).sha256, image, ArchiveSeries(*image), {}, {}, {}};
    if (options.calibrated)
        section.series.Calibrate(options.calibrations, image->SerialNumber());
    // A missing end becomes an infinity, so one call serves open and closed ranges.
    section.range =
        section.series.Between(options.from.value_or(-std::numeric_limits<double>::infinity()),
                               options.to.value_or(std::numeric_limits<double>::infinity()));
    section.statistics = ComputeStatistics(section.series, section.range);
    section.evaluations =
        EvaluateSeries(section.series, image->SerialNumber(), PrintableText(image->Description()),
                       section.range, options.evaluation);
    return section;
}

}  // namespace vs
