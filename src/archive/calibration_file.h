// A file of calibrations, for corrections kept outside the library. JSON, comments allowed:
//
//   { "calibrations": [
//       { "serial": 1234, "measurement": "Temperature (°C)", "offset": -0.3 },
//       { "serial": 1234, "measurement": "RH (%)",
//         "points": [ { "reading": 11.2, "actual": 10 }, { "reading": 74.1, "actual": 75 } ],
//         "valid_from": "2024-01-01", "set_by": "J. Doe", "note": "certificate 4711" } ] }
//
// Each entry has a serial, a measurement (a column or a measurement name) and either an
// offset or two reference points; the figures are in the measurement's unit, taken from the
// name's parentheses unless "unit" gives it. "valid_from" is a time as every option takes one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "archive/calibration.h"

namespace vs {

struct CalibrationFile {
    std::vector<CalibrationEntry> entries;
    std::string problem;  // the first fault, with the file's name and the entry's number
};

CalibrationFile ReadCalibrationFile(const std::string& path);

// The entries of an already parsed file named `name`.
CalibrationFile CalibrationsOfJson(const nlohmann::json& document, std::string_view name);

// The fields that name an applied calibration in JSON.
nlohmann::ordered_json CalibrationJson(const CalibrationEntry& entry);

// The unit in a measurement's name or column: "°C" in "Temperature (°C) [ch 0]"; empty
// when there is none.
std::string UnitInName(std::string_view name);

}  // namespace vs
