// The printed report: a PDF with one section per deployment (its facts, a plot per unit with
// the limits as bands and the excursions shaded, the statistics and excursions, the limits
// and calibrations behind them, the file's SHA-256) and a line for a signature, every page
// with the program's version. Drawn with cairo and pango: vector plots, fonts embedded, no
// display needed.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "archive/export_writer.h"
#include "report/report_section.h"

namespace vs {

// The PDF of `sections`; false with `problem` set when it could not be made.
bool RenderReport(std::span<const ReportSection> sections, const ReportOptions& options,
                  std::string& pdf, std::string& problem);

// Renders and writes the report to `output` as an export is written: never over an archive,
// atomically over a regular file; a PDF is refused for a terminal.
ExportResult WriteReport(std::span<const ReportSection> sections, const ReportOptions& options,
                         const std::string& output);

struct ReportRequest {
    std::vector<std::string> files;  // archive files, one section each, in this order
    std::string output;
    ReportOptions options;
    // Told of each file that could not be read (left out of the report) and of a report that
    // could not be written.
    std::function<void(const ExportResult& problem)> problem;
};

// Reads the files and writes their report; a report of none of them is not written. What
// went wrong, in order; empty when every file is in the written report.
std::vector<ExportResult> WriteReportOfFiles(const ReportRequest& request);

}  // namespace vs
