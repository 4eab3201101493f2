// Which limits apply to which measurement of which logger. A rule names a measurement (a
// column, "Temperature (°C) [ch 0]", or a measurement name, "Temperature (°C)", which covers
// all its channels), its limits, and optionally the loggers it is for: one serial number, or
// the archives whose description matches a pattern ("Fridge*": * any text, ? one character,
// [...] one of a set). Rules come from the command line ("--limit MEASUREMENT RANGE") and
// from a limits file, JSON with comments allowed:
//
//   { "limits": [
//       { "measurement": "Temperature (°C)", "low": 2, "high": 8, "after": "15m" },
//       { "measurement": "RH (%)", "high": 70, "serial": 1234 },
//       { "measurement": "Temperature (°C)", "high": 25, "description": "Gallery *" } ] }
//
// "after" is how long a value must stay outside before it counts as an excursion. For each
// measurement the first rule that applies is taken: command-line rules come before the
// file's, and within a file a rule for one logger should come before a general one.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "archive/measurement_columns.h"
#include "limits/measurement_limit.h"

namespace vs {

struct LimitRule {
    std::string measurement;
    MeasurementLimit limit;
    std::optional<std::uint32_t> serial;  // only this logger
    std::string description;              // only archives whose description matches; empty: any
    std::optional<double> after;          // seconds; none: every excursion counts
    std::string origin;                   // "--limit", "limits.json, limit 2": for the words
};

struct LimitRules {
    std::vector<LimitRule> rules;
    std::string problem;  // the first fault; no rules then
};

// One "--limit MEASUREMENT RANGE".
LimitRules ReadLimitArgument(std::string_view measurement, std::string_view range);

LimitRules ReadLimitsFile(const std::string& path);
LimitRules LimitsOfJson(const nlohmann::json& document, std::string_view name);

// For each label, the index in `rules` of the first rule that applies to it in an archive of
// logger `serial` described as `description`, or none.
std::vector<std::optional<std::size_t>> ChooseLimits(std::span<const LimitRule> rules,
                                                     std::uint32_t serial,
                                                     std::string_view description,
                                                     std::span<const MeasurementLabel> labels);

}  // namespace vs
