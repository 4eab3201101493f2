/*
 * Draws line plots of a section's measurements into a box on a report page. PlotGroups decides
 * which series share a plot, and DrawPlot takes one such group of series indexes. After the legend
 * and the frame, DrawPlot fixes the spans of time and value, from which two small functions map a
 * time or a value to page points. It then paints in layers: grid and labels, limit bands and
 * excursions, and the lines on top. Statistics and evaluations are looked up by series index,
 * colours by position in the group.
 */
#include "report/report_plot.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "archive/series_reduction.h"
#include "archive/time_ticks.h"
#include "archive/value_text.h"
#include "archive/value_ticks.h"

namespace vs {

namespace {

// Each part runs from 0 to 1, as cairo takes it.
struct Colour {
    double r, g, b;
};

// Told apart in print and by most readers with a colour vision deficiency.
constexpr Colour kColours[] = {{0.00, 0.45, 0.70}, {0.84, 0.37, 0.00}, {0.00, 0.62, 0.45},
                               {0.80, 0.47, 0.65}, {0.34, 0.71, 0.91}, {0.90, 0.62, 0.00}};

constexpr double kAxisLeft = 44;    // room for the value labels
constexpr double kAxisBottom = 24;  // room for the time labels and dates
constexpr double kLegend = 14;

// A temperature in °F whose measurement is also shown in °C.
bool FahrenheitTwin(const ArchiveSeries& series, const SeriesInfo& info) {
    if (info.unit != kFahrenheit)
        return false;
    for (std::size_t s = 0; s < series.SeriesCount(); ++s) {
        const SeriesInfo& other = series.Info(s);
        if (other.unit == kCelsius && other.quantity == info.quantity &&
            other.inputs == info.inputs)
            return true;
    }
    return false;
}

// The run a sample lies in, so that the line is broken across a gap between deployments.
std::size_t RunOf(const SampleTimeline& timeline, std::uint32_t sample) {
    // Finds the first run whose end lies beyond the sample, so ends are exclusive and must ascend:
    // with runs ending at 100 and 250, sample 99 is in run 0 and sample 100 in run 1.
    const auto run =
        std::upper_bound(timeline.runs.begin(), timeline.runs.end(), sample,
                         [](std::uint32_t s, const SampleRun& r) { return s < r.end; });
    return static_cast<std::size_t>(run - timeline.runs.begin());
}

}  // namespace

// Groups come in the order in which their units first appear: units A, B, A give {0, 2} and {1}. A
// group is created with its first member, so front() is valid for each.
std::vector<std::vector<std::size_t>> PlotGroups(const ArchiveSeries& series) {
    std::vector<std::vector<std::size_t>> groups;
    for (std::size_t s = 0; s < series.SeriesCount(); ++s) {
        const SeriesInfo& info = series.Info(s);
        // Skipped before the grouping, so that no °F plot arises when each such series has its
        // twin.
        if (FahrenheitTwin(series, info))
            continue;
        auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) {
            return series.Info(g.front()).unit == info.unit;
        });
        if (group == groups.end())
            groups.push_back({s});
        else
            group->push_back(s);
    }
    return groups;
}

// Neither asks for room nor moves the page's cursor; both are left to the caller.
void DrawPlot(ReportPages& pages, const ReportSection& section, std::span<const std::size_t> group,
              double x, double y, double width, double height, TimeBase base) {
    cairo_t* cr = pages.Cairo();
    const ArchiveSeries& series = section.series;
    const SampleRange range = section.range;
    const SampleTimeline timeline = series.Timeline();

    // The legend: each measurement in its colour.
    double legendX = x + kAxisLeft;
    for (std::size_t k = 0; k < group.size(); ++k) {
        // Colours repeat after six, so a seventh series takes the first one's. The bands and lines
        // below pick by the same k, which ties them to the legend.
        const Colour c = kColours[k % std::size(kColours)];
        cairo_set_source_rgb(cr, c.r, c.g, c.b);
        cairo_rectangle(cr, legendX, y + 3, 10, 3);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        const SeriesInfo& info = series.Info(group[k]);
        const std::string name = info.calibration ? CalibratedColumn(info.column) : info.column;
        pages.Text(legendX + 13, y - 1, name, TextStyle::kSmall);
        // An entry takes a 10-point swatch, a 3-point gap, the name and 12 points of space. The
        // entries stay on one line however many there are.
        legendX += 13 + pages.TextWidth(name, TextStyle::kSmall) + 12;
    }
    const double left = x + kAxisLeft;
    const double top = y + kLegend;
    const double plotWidth = width - kAxisLeft;
    // A box 200 points high leaves 200 - 14 - 24 = 162 for the frame.
    const double plotHeight = height - kLegend - kAxisBottom;

    cairo_set_line_width(cr, 0.6);
    cairo_set_source_rgb(cr, 0.4, 0.4, 0.4);
    cairo_rectangle(cr, left, top, plotWidth, plotHeight);
    cairo_stroke(cr);
    // Has to come before the times are read: in an empty range, end - 1 is not a sample of the
    // range.
    if (range.Empty()) {
        pages.Text(left, top + plotHeight / 2 - 6, "no samples", TextStyle::kSmall, plotWidth,
                   TextAlign::kCenter);
        return;
    }

    double from = series.Times()[range.first];
    double to = series.Times()[range.end - 1];
    // With a single sample both ends are equal and xOf would divide by zero; a sample at time t
    // gets an axis from t - 30 to t + 30.
    if (to <= from) {
        from -= 30;
        to += 30;
    }
    // The values shown and the limits, which should be in sight too.
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    for (const std::size_t s : group) {
        const SeriesStatistics& f = section.statistics[s];
        if (f.count > 0) {
            low = std::min<double>(low, f.minimum);
            high = std::max<double>(high, f.maximum);
        }
        if (const LimitRule* rule = section.evaluations[s].rule) {
            for (const std::optional<double>& end : {rule->limit.low, rule->limit.high}) {
                if (end) {
                    low = std::min(low, *end);
                    high = std::max(high, *end);
                }
            }
        }
    }
    // Still infinite when no series has a value or a limit; the axis needs some finite span all
    // the same.
    if (!std::isfinite(low)) {
        low = 0;
        high = 1;
    }
    const ValueTicks ticks = NiceValueTicks(low, high, 6);
    const auto xOf = [&](double t) { return left + (t - from) / (to - from) * plotWidth; };
    // Cairo's y grows downwards, hence the subtraction: with ticks from 0 to 10 and a height of
    // 100, the value 2.5 lands 75 points below the top. The span is that of the ticks, not low to
    // high, which puts ticks.min on the lower edge of the frame.
    const auto yOf = [&](double v) {
        return top + plotHeight - (v - ticks.min) / (ticks.max - ticks.min) * plotHeight;
    };

    // Grid and labels.
    cairo_set_line_width(cr, 0.3);
    for (int k = 0; k < ticks.count; ++k) {
        const double v = ticks.min + k * ticks.step;
        cairo_set_source_rgb(cr, 0.85, 0.85, 0.85);
        cairo_move_to(cr, left, yOf(v));
        cairo_line_to(cr, left + plotWidth, yOf(v));
        cairo_stroke(cr);
        cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
        pages.Text(x, yOf(v) - 5, FormatValue(v), TextStyle::kSmall, kAxisLeft - 4,
                   TextAlign::kRight);
    }
    // One label per 75 points, but no fewer than 2: a plot 467 points wide asks for 6.
    const int maxTimeTicks = std::max(2, static_cast<int>(plotWidth / 75));
    for (const TimeTick& tick : TimeTicks(from, to, maxTimeTicks, base)) {
        const double tx = xOf(tick.at);
        cairo_set_source_rgb(cr, 0.85, 0.85, 0.85);
        cairo_move_to(cr, tx, top);
        cairo_line_to(cr, tx, top + plotHeight);
        cairo_stroke(cr);
        cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
        std::string label = tick.text;
        if (!tick.zone.empty())
            label += " " + tick.zone;
        pages.Text(tx - 40, top + plotHeight + 2, label, TextStyle::kSmall, 80, TextAlign::kCenter);
        if (!tick.date.empty()) {
            pages.Text(tx - 40, top + plotHeight + 11, tick.date, TextStyle::kSmall, 80,
                       TextAlign::kCenter);
        }
    }

    // The clip keeps bands, shading and lines inside the frame. The restore at the end lifts it
    // again and brings back the line width and join set before.
    cairo_save(cr);
    cairo_rectangle(cr, left, top, plotWidth, plotHeight);
    cairo_clip(cr);
    // Limits as bands, excursions shaded, under the lines.
    for (std::size_t k = 0; k < group.size(); ++k) {
        const MeasurementEvaluation& e = section.evaluations[group[k]];
        if (e.rule == nullptr)
            continue;
        const Colour c = kColours[k % std::size(kColours)];
        // A side without a limit is open, so the band runs to the edge of the frame there.
        const double bandTop = e.rule->limit.high ? yOf(*e.rule->limit.high) : top;
        const double bandBottom = e.rule->limit.low ? yOf(*e.rule->limit.low) : top + plotHeight;
        cairo_set_source_rgba(cr, c.r, c.g, c.b, 0.08);
        cairo_rectangle(cr, left, bandTop, plotWidth, bandBottom - bandTop);
        cairo_fill(cr);
        const double dashes[] = {4, 2};
        cairo_set_dash(cr, dashes, 2, 0);
        cairo_set_line_width(cr, 0.8);
        cairo_set_source_rgba(cr, c.r, c.g, c.b, 0.9);
        for (const std::optional<double>& end : {e.rule->limit.low, e.rule->limit.high}) {
            if (end) {
                cairo_move_to(cr, left, yOf(*end));
                cairo_line_to(cr, left + plotWidth, yOf(*end));
                cairo_stroke(cr);
            }
        }
        // Back to solid strokes before the jump below, or the measurement lines would come out
        // dashed.
        cairo_set_dash(cr, nullptr, 0, 0);
        if (!e.figures)
            continue;
        cairo_set_source_rgba(cr, 0.85, 0.1, 0.1, 0.14);
        // The rectangles gather in one path that is filled once, so that those of one measurement
        // do not darken where they overlap. The minimum of half a point keeps a brief excursion
        // visible in a long range.
        for (const Excursion& excursion : e.figures->excursions) {
            const double x0 = xOf(excursion.start);
            const double x1 = std::max(xOf(excursion.End()), x0 + 0.5);
            cairo_rectangle(cr, x0, top, x1 - x0, plotHeight);
        }
        cairo_fill(cr);
    }
    // The lines: at most two points per point of width (a third of a millimetre), reduced as
    // the viewer reduces them to its pixels.
    std::vector<ReducedPoint> points;
    const int columns = std::max(1, static_cast<int>(plotWidth));
    cairo_set_line_width(cr, 0.7);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    for (std::size_t k = 0; k < group.size(); ++k) {
        ReduceMinMax(series.Times(), series.Values(group[k]), range, from, to, columns, points);
        const Colour c = kColours[k % std::size(kColours)];
        cairo_set_source_rgb(cr, c.r, c.g, c.b);
        // A number no run has, so that the first point starts a path.
        std::size_t run = std::numeric_limits<std::size_t>::max();
        for (const ReducedPoint& p : points) {
            const double px = xOf(series.Times()[p.sample]);
            const double py = yOf(p.value);
            const std::size_t pointRun = RunOf(timeline, p.sample);
            // Moving without drawing when the run changes leaves the gap open; all runs of a
            // series still go out in one stroke.
            if (pointRun != run)
                cairo_move_to(cr, px, py);
            else
                cairo_line_to(cr, px, py);
            run = pointRun;
        }
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

}  // namespace vs
