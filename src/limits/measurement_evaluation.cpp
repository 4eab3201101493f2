/*
 * Judges measurements against limit rules and writes the outcome as JSON. EvaluateSeries has one
 * rule or none chosen for each series and passes each to EvaluateMeasurement, which fills in the
 * limit figures and, for a temperature, the mean kinetic temperature; EvaluationJson then turns
 * such a result into an object. An evaluation only points at its rule, so the rules behind the
 * options must outlive the evaluations made from them.
 */
#include "limits/measurement_evaluation.h"

#include "archive/value_text.h"

namespace vs {

namespace {

nlohmann::ordered_json Optional(const std::optional<double>& value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

// Takes a pointer because First, Last and Longest may have no excursion to give; that case becomes
// a JSON null.
nlohmann::ordered_json ExcursionOrNull(const Excursion* excursion, TimeBase base) {
    return excursion != nullptr ? ExcursionJson(*excursion, base) : nlohmann::ordered_json(nullptr);
}

}  // namespace

MeasurementEvaluation EvaluateMeasurement(const SampleTimeline& timeline,
                                          std::span<const float> values,
                                          const MeasurementLabel& label, SampleRange range,
                                          const LimitRule* rule, const EvaluationOptions& options) {
    MeasurementEvaluation evaluation;
    evaluation.activationEnergy = options.activationEnergy;
    if (rule != nullptr) {
        evaluation.rule = rule;
        // The rule's own length wins over the general one, and 0 stands in when neither is given:
        // a rule with 600 keeps 600 even if the options say 1800.
        evaluation.after = rule->after.value_or(options.after.value_or(0));
        evaluation.figures = EvaluateLimit(timeline, values, range, rule->limit, evaluation.after);
    }
    if (const std::optional<TemperatureScale> scale = KineticScale(label)) {
        // Set even if the mean below comes out empty, so that EvaluationJson can tell a
        // temperature without a result (null) from a measurement that is no temperature (no key).
        evaluation.temperature = true;
        evaluation.meanKinetic =
            MeanKineticTemperature(timeline, values, range, *scale, options.activationEnergy);
    }
    return evaluation;
}

std::vector<MeasurementEvaluation> EvaluateSeries(const ArchiveSeries& series, std::uint32_t serial,
                                                  std::string_view description, SampleRange range,
                                                  const EvaluationOptions& options) {
    // The choice of rules looks at all the labels together, so they are collected before any
    // series is evaluated.
    std::vector<MeasurementLabel> labels;
    for (std::size_t s = 0; s < series.SeriesCount(); ++s)
        labels.push_back(series.Info(s));
    const std::vector<std::optional<std::size_t>> chosen =
        ChooseLimits(options.rules, serial, description, labels);
    std::vector<MeasurementEvaluation> evaluations;
    for (std::size_t s = 0; s < series.SeriesCount(); ++s) {
        // chosen[s] is an index into options.rules, and the pointer refers to the rule there, not
        // to a local copy.
        const LimitRule* rule = chosen[s] ? &options.rules[*chosen[s]] : nullptr;
        evaluations.push_back(EvaluateMeasurement(series.Timeline(), series.Values(s), labels[s],
                                                  range, rule, options));
    }
    return evaluations;
}

nlohmann::ordered_json ExcursionJson(const Excursion& e, TimeBase base) {
    // endSample is one past the last sample, so an excursion from sample 10 with endSample 14
    // counts 4 samples.
    return {{"side", e.side == LimitSide::kAbove ? "above" : "below"},
            {"start", FormatIsoSeconds(e.start, base)},
            {"end", FormatIsoSeconds(e.End(), base)},
            {"duration_seconds", e.duration},
            {"samples", e.endSample - e.firstSample},
            {"extreme", ShownValue(e.extreme)},
            {"extreme_time", FormatIsoSeconds(e.extremeTime, base)}};
}

nlohmann::ordered_json EvaluationJson(const MeasurementEvaluation& evaluation,
                                      std::string_view unit, TimeBase base) {
    nlohmann::ordered_json object;
    // Both are needed: the limit's text and origin come from the rule, the times and excursions
    // from the figures.
    if (evaluation.rule != nullptr && evaluation.figures) {
        const MeasurementLimit& limit = evaluation.rule->limit;
        const LimitFigures& f = *evaluation.figures;
        object["limit"] = {{"low", Optional(limit.low)},
                           {"high", Optional(limit.high)},
                           {"text", LimitWords(limit, unit)},
                           {"after_seconds", evaluation.after},
                           {"rule", evaluation.rule->origin}};
        object["time"] = {{"within_seconds", f.within},        {"above_seconds", f.above},
                          {"below_seconds", f.below},          {"unknown_seconds", f.unknown},
                          {"within_share", f.Share(f.within)}, {"above_share", f.Share(f.above)},
                          {"below_share", f.Share(f.below)}};
        // Built first, then moved into the object as "all"; its length matches "count", while the
        // too short excursions are only given as a number.
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const Excursion& e : f.excursions)
            list.push_back(ExcursionJson(e, base));
        object["excursions"] = {{"count", f.excursions.size()},
                                {"too_short", f.shortExcursions},
                                {"first", ExcursionOrNull(f.First(), base)},
                                {"last", ExcursionOrNull(f.Last(), base)},
                                {"longest", ExcursionOrNull(f.Longest(), base)},
                                {"all", std::move(list)}};
    } else {
        // The keys stay present as nulls, so a reader finds the same three fields whether or not a
        // rule applies.
        object["limit"] = nullptr;
        object["time"] = nullptr;
        object["excursions"] = nullptr;
    }
    if (evaluation.temperature) {
        object["mean_kinetic_temperature"] =
            evaluation.meanKinetic ? nlohmann::ordered_json(ShownValue(*evaluation.meanKinetic))
                                   : nlohmann::ordered_json(nullptr);
        // Written even beside a null mean, as it is the energy the calculation was given.
        object["activation_energy_kj_per_mol"] = evaluation.activationEnergy;
    }
    return object;
}

}  // namespace vs
