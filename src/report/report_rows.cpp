/*
 * Turns an evaluated section into the table cells and note lines of a report, as plain strings and
 * without drawing. Each function reads the section it is given, and no state is kept between
 * calls. Header and row functions belong in pairs: the cells of a row must match the header in
 * number and order. Statistics and evaluations run parallel to the series, so one index serves all
 * three.
 */
#include "report/report_rows.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "archive/archive_notes.h"
#include "archive/archive_summary.h"
#include "archive/duration_text.h"
#include "archive/text_encoding.h"
#include "archive/value_text.h"
#include "core/time_zone.h"

namespace vs {

namespace {

// Takes a fraction, not a percentage: 0.0417 gives "4.2 %".
std::string ShareText(double share) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %%", share * 100);
    return text;
}

// The same choice as in the plot's legend, so that a measurement goes by one name in both.
std::string Shown(const SeriesInfo& info) {
    return info.calibration ? CalibratedColumn(info.column) : info.column;
}

std::string SideText(LimitSide side) {
    return side == LimitSide::kAbove ? "above" : "below";
}

}  // namespace

std::string DurationShare(double seconds, double share) {
    // To the minute once it is an hour or more: a table cell has no room for more.
    const double shown = seconds >= 3600 ? std::round(seconds / 60) * 60 : seconds;
    return FormatSeconds(shown) + " (" + ShareText(share) + ")";
}

std::vector<std::pair<std::string, std::string>> FactRows(const ReportSection& section,
                                                          TimeBase base) {
    // The section must have its image, even when it holds no samples.
    const LoggerImage& image = *section.image;
    const ArchiveSeries& series = section.series;
    std::vector<std::pair<std::string, std::string>> rows{
        {"Logger", PrintableText(image.LoggerText())},
        {"Serial number", std::to_string(image.SerialNumber())},
        {"Deployment", std::to_string(image.DeploymentNumber())},
        {"Description", PrintableText(image.Description())},
    };
    const std::uint32_t count = series.SampleCount();
    rows.emplace_back("First sample",
                      count > 0 ? FormatIsoSeconds(series.Times()[0], base) : "no samples");
    // With no samples, count - 1 would wrap around to a huge index.
    if (count > 0)
        rows.emplace_back("Last sample", FormatIsoSeconds(series.Times()[count - 1], base));
    rows.emplace_back("Samples", std::to_string(count));
    rows.emplace_back("Interval", IntervalText(image.Interval()));
    // Left out when the range covers all samples. Its end is exclusive, so first 10 and end 20
    // name the times of samples 10 and 19; the empty case is tested first because it has no such
    // times.
    if (section.range.first != 0 || section.range.end != count) {
        rows.emplace_back(
            "Reported", section.range.Empty()
                            ? std::string("no samples in the range asked for")
                            : FormatIsoSeconds(series.Times()[section.range.first], base) + " to " +
                                  FormatIsoSeconds(series.Times()[section.range.end - 1], base) +
                                  ", " + std::to_string(section.range.Count()) + " samples");
    }
    rows.emplace_back("Times", base == TimeBase::kUtc ? std::string("UTC")
                                                      : "local time, " + CurrentTimeZoneName());
    rows.emplace_back("File", PrintableText(section.file));
    rows.emplace_back("SHA-256", section.sha256.empty() ? std::string("the file could not be read")
                                                        : section.sha256);
    return rows;
}

// Eleven columns, which StatisticsRows has to fill whichever branches it takes.
std::vector<std::string> StatisticsHeader() {
    return {"Measurement", "Samples", "Min",   "Max",   "Mean",      "MKT",
            "Limits",      "Within",  "Above", "Below", "Excursions"};
}

TextRows StatisticsRows(const ReportSection& section) {
    TextRows rows;
    for (std::size_t s = 0; s < section.series.SeriesCount(); ++s) {
        const SeriesInfo& info = section.series.Info(s);
        const SeriesStatistics& f = section.statistics[s];
        const MeasurementEvaluation& e = section.evaluations[s];
        std::vector<std::string> row{Shown(info), std::to_string(f.count)};
        // Three dashes hold the places of minimum, maximum and mean, so that later cells stay
        // under their headings.
        if (f.count == 0) {
            row.insert(row.end(), 3, "-");
        } else {
            row.insert(row.end(),
                       {FormatValue(f.minimum), FormatValue(f.maximum), FormatValue(f.mean)});
        }
        row.push_back(e.meanKinetic ? FormatValue(*e.meanKinetic) : "-");
        // The figures are optional even where there is a rule, so both are tested before use.
        // Either branch adds five cells, which makes 2 + 3 + 1 + 5 = 11.
        if (e.rule != nullptr && e.figures) {
            const LimitFigures& l = *e.figures;
            row.push_back(LimitRangeText(e.rule->limit));
            row.push_back(DurationShare(l.within, l.Share(l.within)));
            row.push_back(DurationShare(l.above, l.Share(l.above)));
            row.push_back(DurationShare(l.below, l.Share(l.below)));
            row.push_back(std::to_string(l.excursions.size()));
        } else {
            row.insert(row.end(), 5, "-");
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// The second heading is blank: its cells tell the side of the limit and mark the longest
// excursion.
std::vector<std::string> ExcursionHeader() {
    return {"Measurement", "", "Start", "End", "Duration", "Extreme"};
}

// The limit `most` holds for each measurement by itself, while `left` adds up what was left out
// over all of them.
TextRows ExcursionRows(const ReportSection& section, TimeBase base, std::size_t most,
                       std::size_t& left) {
    TextRows rows;
    left = 0;
    for (std::size_t s = 0; s < section.series.SeriesCount(); ++s) {
        const MeasurementEvaluation& e = section.evaluations[s];
        if (!e.figures)
            continue;
        const LimitFigures& f = *e.figures;
        const SeriesInfo& info = section.series.Info(s);
        // The first ones, with the longest and the last kept however many there are.
        std::vector<const Excursion*> shown;
        for (const Excursion& x : f.excursions) {
            // Two places are held back for the longest and the last. With most = 5 and ten
            // excursions of which the seventh is the longest, this takes the first three, the next
            // loop adds the seventh and the tenth, and left grows by 5. Adding 2 here, instead of
            // taking it from most, avoids a wrap-around when most is 0 or 1.
            if (shown.size() + 2 < most)
                shown.push_back(&x);
        }
        for (const Excursion* keep : {f.Longest(), f.Last()}) {
            // Either may be among the first ones already, or both may be the same excursion. The
            // addresses tell, which relies on both pointing into f.excursions.
            if (keep != nullptr && std::find(shown.begin(), shown.end(), keep) == shown.end())
                shown.push_back(keep);
        }
        // Address order is index order as long as the excursions lie contiguously; this puts the
        // longest back in its place before the last.
        std::sort(shown.begin(), shown.end());
        left += f.excursions.size() - shown.size();
        for (const Excursion* x : shown) {
            std::string mark = SideText(x->side);
            if (x == f.Longest())
                mark += ", longest";
            rows.push_back({Shown(info), mark, FormatIsoSeconds(x->start, base),
                            FormatIsoSeconds(x->End(), base), FormatSeconds(x->duration),
                            FormatValue(x->extreme) + " " + info.unit});
        }
    }
    return rows;
}

// The lines come in a fixed order: limits, mean kinetic temperature, calibration, then the
// archive's own notes.
std::vector<std::string> NoteLines(const ReportSection& section, const ReportOptions& options) {
    std::vector<std::string> lines;
    bool temperature = false;
    for (std::size_t s = 0; s < section.series.SeriesCount(); ++s) {
        const SeriesInfo& info = section.series.Info(s);
        const MeasurementEvaluation& e = section.evaluations[s];
        // Recorded before the rule is tested, as a temperature without limits still calls for the
        // MKT line.
        temperature = temperature || e.temperature;
        if (e.rule == nullptr)
            continue;
        std::string line = "Limits of " + Shown(info) + ": " +
                           LimitWords(e.rule->limit, info.unit) + " (" + e.rule->origin + ")";
        if (e.after > 0)
            line += "; an excursion counts once it lasts " + FormatSeconds(e.after);
        if (e.figures && e.figures->shortExcursions > 0)
            line += "; " + std::to_string(e.figures->shortExcursions) + " shorter not counted";
        lines.push_back(std::move(line));
    }
    // Has to stay ahead of the other lines: only here does an empty list mean that no series had a
    // rule.
    if (lines.empty())
        lines.push_back("No limits were given.");
    if (temperature) {
        lines.push_back("MKT: mean kinetic temperature, activation energy " +
                        FormatValue(options.evaluation.activationEnergy) + " kJ/mol.");
    }
    // The series decide whether a calibration is reported; options.calibrated merely picks the
    // wording when none of them carries one.
    bool calibrated = false;
    for (std::size_t s = 0; s < section.series.SeriesCount(); ++s) {
        const SeriesInfo& info = section.series.Info(s);
        if (info.calibration) {
            lines.push_back(CalibrationNote(info.column, *info.calibration));
            calibrated = true;
        }
    }
    if (!calibrated) {
        lines.push_back(options.calibrated
                            ? "Calibration: none recorded for this logger; values as recorded."
                            : "Calibration: not applied; values as recorded.");
    }
    for (const std::string& note : ArchiveNotes(*section.image))
        lines.push_back("Note: " + note);
    return lines;
}

}  // namespace vs
