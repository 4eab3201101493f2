#include "limits/mean_kinetic_temperature.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace vs {
namespace {

struct Samples {
    std::vector<double> times;
    std::vector<SampleRun> runs;
    std::vector<float> values;
    Samples(std::vector<float> v, double interval = 3600) : values(std::move(v)) {
        for (std::size_t i = 0; i < values.size(); ++i)
            times.push_back(1e9 + static_cast<double>(i) * interval);
        runs.push_back({0, static_cast<std::uint32_t>(values.size()), interval});
    }
    std::optional<double> Mkt(TemperatureScale scale,
                              double energy = kDefaultActivationEnergy) const {
        return MeanKineticTemperature(
            {times, runs}, values, {0, static_cast<std::uint32_t>(values.size())}, scale, energy);
    }
};

// Worked out by hand from the formula: ΔH/R = 83144 / 8.314462618 = 9999.92 K; the mean of
// exp(-ΔH/(R·T)) over 293.15, 298.15, 303.15 and 308.15 K is 4.2579e-15; its logarithm is
// -33.0900, and ΔH/R over minus that is 302.204 K, 29.054 °C (the arithmetic mean is 27.5 °C).
TEST(MeanKineticTemperature, WorkedExample) {
    EXPECT_NEAR(*Samples({20, 25, 30, 35}).Mkt(TemperatureScale::kCelsius), 29.0539, 1e-3);
    EXPECT_NEAR(*Samples({68, 77, 86, 95}).Mkt(TemperatureScale::kFahrenheit), 29.0539 * 9 / 5 + 32,
                2e-3);
}

TEST(MeanKineticTemperature, ASteadyTemperatureIsItself) {
    EXPECT_NEAR(*Samples({4, 4, 4}).Mkt(TemperatureScale::kCelsius), 4, 1e-9);
    EXPECT_NEAR(*Samples({-80, -80}).Mkt(TemperatureScale::kCelsius), -80, 1e-9);
}

TEST(MeanKineticTemperature, SpansWeightTheSamples) {
    // Two deployments: the second sample's hour counts three times as much as the first's.
    std::vector<double> times{0, 3600, 7200, 10800, 100000};
    std::vector<SampleRun> runs{{0, 4, 3600}, {4, 5, 3600}};
    std::vector<float> values{20, 30, 30, 30, 20};
    const auto mkt =
        MeanKineticTemperature({times, runs}, values, {0, 5}, TemperatureScale::kCelsius);
    EXPECT_NEAR(*mkt, *Samples({20, 30, 30, 30, 20}).Mkt(TemperatureScale::kCelsius), 1e-9);
}

TEST(MeanKineticTemperature, NoneWhereItIsNotDefined) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(Samples({}).Mkt(TemperatureScale::kCelsius));
    EXPECT_FALSE(Samples({nan, nan}).Mkt(TemperatureScale::kCelsius));
    EXPECT_FALSE(Samples({20, -300}).Mkt(TemperatureScale::kCelsius));
    EXPECT_FALSE(Samples({20}).Mkt(TemperatureScale::kCelsius, 0));
    EXPECT_NEAR(*Samples({nan, 20}).Mkt(TemperatureScale::kCelsius), 20, 1e-9);
}

TEST(MeanKineticTemperature, ScaleOfUnit) {
    EXPECT_EQ(TemperatureScaleOf("°C"), TemperatureScale::kCelsius);
    EXPECT_EQ(TemperatureScaleOf("°F"), TemperatureScale::kFahrenheit);
    EXPECT_FALSE(TemperatureScaleOf("%"));
}

}  // namespace
}  // namespace vs
