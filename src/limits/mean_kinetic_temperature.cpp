/*
 * Weights the Arrhenius factor of each reading by the time it stands for, then turns the average
 * factor back into one temperature. Readings become kelvin on the way in, and the result returns
 * to the caller's scale, which KineticScale picks from a measurement's label.
 */
#include "limits/mean_kinetic_temperature.h"

#include <cmath>

namespace vs {

namespace {

double ToKelvin(double value, TemperatureScale scale) {
    return scale == TemperatureScale::kCelsius ? value + 273.15 : (value - 32) * 5 / 9 + 273.15;
}

double FromKelvin(double kelvin, TemperatureScale scale) {
    return scale == TemperatureScale::kCelsius ? kelvin - 273.15 : (kelvin - 273.15) * 9 / 5 + 32;
}

}  // namespace

std::optional<TemperatureScale> TemperatureScaleOf(std::string_view unit) {
    if (unit == kCelsius)
        return TemperatureScale::kCelsius;
    if (unit == kFahrenheit)
        return TemperatureScale::kFahrenheit;
    return std::nullopt;
}

std::optional<TemperatureScale> KineticScale(const MeasurementLabel& label) {
    if (label.quantity == "Dew Point")
        return std::nullopt;
    return TemperatureScaleOf(label.unit);
}

std::optional<double> MeanKineticTemperature(const SampleTimeline& timeline,
                                             std::span<const float> values, SampleRange range,
                                             TemperatureScale scale, double activationEnergy) {
    if (!(activationEnergy > 0) || !std::isfinite(activationEnergy))
        return std::nullopt;
    const double energyOverR = activationEnergy * 1000 / kGasConstant;  // kelvin
    // Keeps values[sample] in bounds when the range reaches past the values.
    if (range.end > values.size())
        range.end = static_cast<std::uint32_t>(values.size());
    // The exponents are around -30; the sum is kept relative to the largest of them so far,
    // so that no term underflows whatever the temperatures.
    bool belowZero = false;
    double largest = 0;
    double sum = 0;
    double weights = 0;
    ForEachSampleSpan(
        timeline, range,
        [&](std::uint32_t sample, double seconds) {
            if (std::isnan(values[sample]) || seconds <= 0)
                return;
            const double kelvin = ToKelvin(values[sample], scale);
            // The lambda cannot return for the whole function, so a flag carries the refusal out;
            // one such reading voids the result.
            if (!(kelvin > 0)) {
                belowZero = true;
                return;
            }
            const double exponent = -energyOverR / kelvin;
            // The exponents are negative, so none would beat the initial 0; the zero weight makes
            // the first sample set the reference.
            if (weights == 0 || exponent > largest) {
                sum = sum * std::exp(largest - exponent) + seconds;
                largest = exponent;
            } else {
                sum += seconds * std::exp(exponent - largest);
            }
            weights += seconds;
        },
        [] {});
    if (belowZero || weights == 0)
        return std::nullopt;
    // Equal times at 5 and 25 °C give exponents near -35.95 and -33.54, sum / weights near 0.545
    // and logMean near -34.15, hence about 19.7 °C, not the plain mean of 15.
    const double logMean = largest + std::log(sum / weights);
    return FromKelvin(energyOverR / -logMean, scale);
}

}  // namespace vs
