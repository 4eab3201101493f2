// Corrections of a logger's readings from its calibration: an offset added to every value, or
// a straight line through two points where the logger's reading was compared with a
// reference. A correction belongs to one logger (serial) and one measurement, is applied only
// when the user asks for calibrated values, and then is always named where the values go: a
// column suffix and a note in CSV, fields in JSON, a line on a report. The archive file itself
// is never changed; the correction is applied to the values taken from it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "archive/measurement_columns.h"

namespace vs {

enum class CorrectionKind { kOffset, kTwoPoint };

// One reference comparison: where the logger read `reading`, the reference showed `actual`.
struct ReferencePoint {
    double reading = 0;
    double actual = 0;
};

struct Correction {
    CorrectionKind kind = CorrectionKind::kOffset;
    double offset = 0;           // kOffset: added to every reading
    ReferencePoint points[2]{};  // kTwoPoint: readings of the two points differ
    std::string unit;            // the unit the figures are in, as shown ("°C")

    // The corrected value; a value that is not a number stays so.
    float Apply(float value) const;
    // Empty when the correction can be applied; else why not, in words.
    std::string Problem() const;
};

// A correction recorded for a logger's measurement, with where it came from.
struct CalibrationEntry {
    std::int64_t id = 0;  // the library's number for it; 0 for one read from a file
    std::uint32_t serial = 0;
    // The measurement's column ("Temperature (°C) [ch 0]") or its name, which covers all its
    // channels ("Temperature (°C)").
    std::string measurement;
    Correction correction;
    // Applied to deployments that started at or after it (Unix time); none: to every one.
    std::optional<std::int64_t> validFrom;
    std::string setBy;       // who recorded it
    std::int64_t setAt = 0;  // when (Unix time)
    std::string note;        // a certificate number, a reference instrument
    std::string source;      // "library" or the file's path
    // A library's entry that no longer applies: who withdrew it, and when.
    std::string withdrawnBy;
    std::optional<std::int64_t> withdrawnAt;
};

// The correction that applies to measurement `label` of logger `serial` in a deployment that
// started at `start`: of the entries for that logger and measurement, the one valid from the
// latest time not after the start (the one recorded last among equals). An entry for a
// temperature in one unit applies to the same measurement in the other unit, converted.
// Entries are looked at with ASCII case ignored in measurement names.
std::optional<CalibrationEntry> CalibrationFor(std::span<const CalibrationEntry> entries,
                                               std::uint32_t serial, const MeasurementLabel& label,
                                               double start);

// The same correction with its figures in `unit`: a temperature correction converts between
// °C and °F; any other pair of different units has none.
std::optional<Correction> CorrectionInUnit(const Correction& correction, std::string_view unit);

// Corrects `values` in place.
void ApplyCorrection(const Correction& correction, std::span<float> values);

// The column a calibrated measurement is exported under: "Temperature (°C) [calibrated]".
std::string CalibratedColumn(std::string_view column);

// "offset -0.3 °C"; "two-point: 11.2 % read as 10 %, 74.1 % read as 75 %".
std::string CorrectionText(const Correction& correction);

// The line that names a calibration applied to a measurement, for a CSV note and a report:
// "Temperature (°C): calibrated, offset -0.3 °C, valid from 2024-01-01, set by J. Doe on
// 2024-05-02 (library), cert 4711".
std::string CalibrationNote(std::string_view column, const CalibrationEntry& entry);

}  // namespace vs
