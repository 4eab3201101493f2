// Everything `stats`, `series`, a report and the viewer say about a measurement beyond its
// summary figures: the limits that apply to it and how it kept to them, and for a
// temperature its mean kinetic temperature. Works on any samples with times (an archive, or
// a logger's series over several deployments) through SampleTimeline.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "archive/archive_series.h"
#include "archive/iso_time.h"
#include "limits/excursions.h"
#include "limits/limit_rules.h"
#include "limits/mean_kinetic_temperature.h"

namespace vs {

struct EvaluationOptions {
    std::span<const LimitRule> rules;  // command-line rules first, then the file's
    // The minimum excursion length (seconds) for rules that give none of their own.
    std::optional<double> after;
    double activationEnergy = kDefaultActivationEnergy;  // kJ/mol
};

struct MeasurementEvaluation {
    const LimitRule* rule = nullptr;      // the rule that applies (in the options' rules), if any
    double after = 0;                     // the minimum excursion length applied
    std::optional<LimitFigures> figures;  // set when a rule applies
    bool temperature = false;             // one the mean kinetic temperature is for
    std::optional<double> meanKinetic;    // in the temperature's unit, where it is defined
    double activationEnergy = kDefaultActivationEnergy;
};

// One measurement's values under `rule` (which may be none).
MeasurementEvaluation EvaluateMeasurement(const SampleTimeline& timeline,
                                          std::span<const float> values,
                                          const MeasurementLabel& label, SampleRange range,
                                          const LimitRule* rule, const EvaluationOptions& options);

// Every series of an archive (as stored, or calibrated), in series order, for logger
// `serial` described as `description`.
std::vector<MeasurementEvaluation> EvaluateSeries(const ArchiveSeries& series, std::uint32_t serial,
                                                  std::string_view description, SampleRange range,
                                                  const EvaluationOptions& options);

// The fields that `stats --json` adds to a measurement's entry: "limit", "time" and
// "excursions" when a rule applies (null otherwise), and "mean_kinetic_temperature" with its
// activation energy for a temperature. `unit` is the measurement's.
nlohmann::ordered_json EvaluationJson(const MeasurementEvaluation& evaluation,
                                      std::string_view unit, TimeBase base);

// An excursion in JSON: its side, start, end, duration, samples and extreme value.
nlohmann::ordered_json ExcursionJson(const Excursion& excursion, TimeBase base);

}  // namespace vs
