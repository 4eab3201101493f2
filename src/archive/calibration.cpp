/*
 * Picks the calibration entry that applies to a measurement, applies its correction to values and
 * words it for notes. CalibrationFor returns a copy of the chosen entry with its correction
 * already in the label's unit, which is the form ApplyCorrection and CalibrationNote can use
 * directly. Both kinds of correction are reduced by Line to a gain and a shift, so applying one is
 * the same arithmetic for either kind. Problem() has to come back empty before a correction is
 * applied.
 */
#include "archive/calibration.h"

#include <cmath>
#include <ctime>
#include <limits>

#include "archive/iso_time.h"
#include "archive/value_text.h"

namespace vs {

namespace {

std::string WithUnit(double value, const std::string& unit) {
    return unit.empty() ? FormatValue(value) : FormatValue(value) + " " + unit;
}

std::string CalibrationDate(std::int64_t time) {
    std::tm civil{};
    if (!CivilTime(static_cast<std::time_t>(time), TimeBase::kLocal, civil))
        return kOutOfRangeTime;
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &civil);
    return text;
}

// The same measurement in the other temperature unit: the same quantity from the same
// channels, its column with the other unit ("Temperature (°F) [ch 0]" for
// "Temperature (°C) [ch 0]").
std::optional<MeasurementLabel> TemperatureTwin(const MeasurementLabel& label) {
    const std::string name = QuantityAndUnit(label);
    if (name.empty() || (label.unit != kCelsius && label.unit != kFahrenheit))
        return std::nullopt;
    MeasurementLabel twin = label;
    twin.unit = label.unit == kCelsius ? kFahrenheit : kCelsius;
    twin.column = QuantityAndUnit(twin);
    // Carries over what follows the name, such as " [ch 0]", so that an entry for one channel does
    // not match another. A column that does not begin with the name leaves the twin with the bare
    // name and unit.
    if (label.column.starts_with(name))
        twin.column += label.column.substr(name.size());
    return twin;
}

// The value corrected = gain * reading + shift.
void Line(const Correction& c, double& gain, double& shift) {
    if (c.kind == CorrectionKind::kOffset) {
        gain = 1;
        shift = c.offset;
        return;
    }
    const ReferencePoint& a = c.points[0];
    const ReferencePoint& b = c.points[1];
    // The readings must differ, which Problem() checks, or this divides by zero. Points 11.2 read
    // as 10 and 74.1 read as 75 give a gain of 65 / 62.9, about 1.0334, and a shift of about
    // -1.574.
    gain = (b.actual - a.actual) / (b.reading - a.reading);
    shift = a.actual - gain * a.reading;
}

}  // namespace

float Correction::Apply(float value) const {
    double gain = 1;
    double shift = 0;
    Line(*this, gain, shift);
    return static_cast<float>(gain * value + shift);
}

std::string Correction::Problem() const {
    if (kind == CorrectionKind::kOffset)
        return std::isfinite(offset) ? std::string() : "the offset is not a number";
    for (const ReferencePoint& p : points) {
        if (!std::isfinite(p.reading) || !std::isfinite(p.actual))
            return "a reference point is not a number";
    }
    if (points[0].reading == points[1].reading)
        return "the two reference points have the same reading";
    return {};
}

std::optional<Correction> CorrectionInUnit(const Correction& correction, std::string_view unit) {
    // Equal units need no conversion, so this also lets through units other than temperatures, and
    // an empty unit for an empty unit.
    if (correction.unit == unit)
        return correction;
    const bool toFahrenheit = correction.unit == kCelsius && unit == kFahrenheit;
    const bool toCelsius = correction.unit == kFahrenheit && unit == kCelsius;
    if (!toFahrenheit && !toCelsius)
        return std::nullopt;
    const auto convert = [&](double value) {
        return toFahrenheit ? value * 9 / 5 + 32 : (value - 32) * 5 / 9;
    };
    Correction converted = correction;
    converted.unit = std::string(unit);
    if (correction.kind == CorrectionKind::kOffset) {
        // A difference of temperatures: scaled, not shifted.
        converted.offset = toFahrenheit ? correction.offset * 9 / 5 : correction.offset * 5 / 9;
    } else {
        // Both coordinates are temperatures, so each takes the full conversion with the 32 degree
        // shift: 0 °C read as 1 °C becomes 32 °F read as 33.8 °F. An offset of -0.3 °C becomes
        // -0.54 °F.
        for (ReferencePoint& p : converted.points) {
            p.reading = convert(p.reading);
            p.actual = convert(p.actual);
        }
    }
    return converted;
}

std::optional<CalibrationEntry> CalibrationFor(std::span<const CalibrationEntry> entries,
                                               std::uint32_t serial, const MeasurementLabel& label,
                                               double start) {
    // Stands for an entry without a start date, so that an entry with a later date that has
    // already begun wins over it.
    constexpr std::int64_t kAlways = std::numeric_limits<std::int64_t>::min();
    const std::optional<MeasurementLabel> twin = TemperatureTwin(label);
    const CalibrationEntry* best = nullptr;
    std::optional<Correction> bestCorrection;
    for (const CalibrationEntry& entry : entries) {
        if (entry.serial != serial || entry.withdrawnAt ||
            (entry.validFrom && *entry.validFrom > start))
            continue;
        if (!NamesMeasurement(entry.measurement, label) &&
            !(twin && NamesMeasurement(entry.measurement, *twin)))
            continue;
        // An entry that cannot be converted or applied is passed over before the ranking, so it
        // never displaces a usable one with an earlier date.
        std::optional<Correction> correction = CorrectionInUnit(entry.correction, label.unit);
        if (!correction || !correction->Problem().empty())
            continue;
        const std::int64_t from = entry.validFrom.value_or(kAlways);
        const std::int64_t bestFrom = best != nullptr ? best->validFrom.value_or(kAlways) : 0;
        // With equal start dates the later setAt wins, and with equal setAt too, the entry further
        // on in the list. The 0 in bestFrom is never compared, because the null test comes first.
        if (best == nullptr || from > bestFrom ||
            (from == bestFrom && entry.setAt >= best->setAt)) {
            best = &entry;
            bestCorrection = std::move(correction);
        }
    }
    if (best == nullptr)
        return std::nullopt;
    CalibrationEntry chosen = *best;
    chosen.correction = *bestCorrection;
    return chosen;
}

void ApplyCorrection(const Correction& correction, std::span<float> values) {
    double gain = 1;
    double shift = 0;
    Line(correction, gain, shift);
    // Gives the same results as Correction::Apply, but works out the line once for the whole run.
    // The sum is done in double and rounded to float at the end.
    for (float& value : values)
        value = static_cast<float>(gain * value + shift);
}

std::string CalibratedColumn(std::string_view column) {
    return std::string(column) + " [calibrated]";
}

std::string CorrectionText(const Correction& c) {
    if (c.kind == CorrectionKind::kOffset)
        return "offset " + std::string(c.offset >= 0 ? "+" : "") + WithUnit(c.offset, c.unit);
    return "two-point: " + WithUnit(c.points[0].reading, c.unit) + " read as " +
           WithUnit(c.points[0].actual, c.unit) + ", " + WithUnit(c.points[1].reading, c.unit) +
           " read as " + WithUnit(c.points[1].actual, c.unit);
}

std::string CalibrationNote(std::string_view column, const CalibrationEntry& entry) {
    std::string text = std::string(column) + ": calibrated, " + CorrectionText(entry.correction);
    if (entry.validFrom)
        text += ", valid from " + CalibrationDate(*entry.validFrom);
    // A setAt of 0 means the time is not known. The word "set" appears only if a person or a time
    // follows it.
    if (!entry.setBy.empty() || entry.setAt != 0) {
        text += ", set";
        if (!entry.setBy.empty())
            text += " by " + entry.setBy;
        if (entry.setAt != 0)
            text += " on " + CalibrationDate(entry.setAt);
    }
    if (!entry.source.empty())
        text += " (" + entry.source + ")";
    if (!entry.note.empty())
        text += ", " + entry.note;
    return text;
}

}  // namespace vs
