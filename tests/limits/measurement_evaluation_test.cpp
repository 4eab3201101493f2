/*
 * Four samples a minute apart are evaluated against a rule, or against none, and the checks are
 * made on the JSON built from the result. They cover which keys are present, null or absent as
 * well as the figures.
 */
#include "limits/measurement_evaluation.h"

#include <gtest/gtest.h>

namespace vs {
namespace {

// 2001-09-09T01:46:40Z and on, a minute apart.
struct Fridge {
    std::vector<double> times{1e9, 1e9 + 60, 1e9 + 120, 1e9 + 180};
    std::vector<SampleRun> runs{{0, 4, 60}};
    SampleTimeline View() const { return {times, runs}; }
};

TEST(MeasurementEvaluation, JsonCarriesLimitsTimesExcursionsAndMkt) {
    const Fridge fridge;
    const std::vector<float> values{5, 9.25f, 9.5f, 5};
    LimitRule rule;
    rule.measurement = "Temperature (°C)";
    rule.limit = {2.0, 8.0};
    rule.origin = "--limit";
    EvaluationOptions options;
    // The rule sets no delay of its own, so the 60 in "after_seconds" comes from these options.
    options.after = 60;
    const MeasurementLabel label{"Temperature", "°C", "Temperature (°C)", {0}};
    const MeasurementEvaluation evaluation =
        EvaluateMeasurement(fridge.View(), values, label, {0, 4}, &rule, options);
    const nlohmann::ordered_json json = EvaluationJson(evaluation, label.unit, TimeBase::kUtc);

    EXPECT_EQ(json["limit"]["low"], 2);
    EXPECT_EQ(json["limit"]["text"], "2 to 8 °C");
    EXPECT_EQ(json["limit"]["after_seconds"], 60);
    // Each sample counts for its 60 s interval: two at 5 give 120 s within, and two above 8 give
    // 120 of 240 s, a share of 0.5.
    EXPECT_EQ(json["time"]["within_seconds"], 120);
    EXPECT_EQ(json["time"]["above_share"], 0.5);
    EXPECT_EQ(json["excursions"]["count"], 1);
    const auto& longest = json["excursions"]["longest"];
    EXPECT_EQ(longest["side"], "above");
    EXPECT_EQ(longest["start"], "2001-09-09T01:47:40Z");
    // The end is the last outside sample plus its interval: 01:48:40 and 60 s.
    EXPECT_EQ(longest["end"], "2001-09-09T01:49:40Z");
    EXPECT_EQ(longest["extreme"], 9.5);
    EXPECT_EQ(longest["extreme_time"], "2001-09-09T01:48:40Z");
    // With a single excursion, the first and the longest are the same.
    EXPECT_EQ(json["excursions"]["first"], longest);
    EXPECT_TRUE(json["mean_kinetic_temperature"].is_number());
    EXPECT_EQ(json["activation_energy_kj_per_mol"], 83.144);
}

TEST(MeasurementEvaluation, WithoutALimitOnlyATemperatureHasMore) {
    const Fridge fridge;
    const std::vector<float> values{50, 51, 52, 53};
    const MeasurementLabel humidity{"RH", "%", "RH (%)", {1}};
    const auto json =
        EvaluationJson(EvaluateMeasurement(fridge.View(), values, humidity, {0, 4}, nullptr, {}),
                       "%", TimeBase::kUtc);
    EXPECT_TRUE(json["limit"].is_null());
    EXPECT_TRUE(json["excursions"].is_null());
    // Without a rule the limit keys stay as null, but for a "%" unit this key is left out
    // altogether.
    EXPECT_FALSE(json.contains("mean_kinetic_temperature"));
}

}  // namespace
}  // namespace vs
