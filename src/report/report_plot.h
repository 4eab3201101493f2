// The plot of a report: the measurements of one unit over the reported range, on the time
// axis and with the min/max reduction the viewer uses, the limits drawn as a band and the
// excursions shaded.
#pragma once

#include <span>
#include <string>

#include "report/report_page.h"
#include "report/report_section.h"

namespace vs {

// The series of a section that share a plot: one group per unit, in series order; a
// temperature shown in both units is plotted in °C.
std::vector<std::vector<std::size_t>> PlotGroups(const ArchiveSeries& series);

// Draws group `group` of `section` in the box (x, y, width, height) of the page, the axis
// labels included.
void DrawPlot(ReportPages& pages, const ReportSection& section, std::span<const std::size_t> group,
              double x, double y, double width, double height, TimeBase base);

}  // namespace vs
