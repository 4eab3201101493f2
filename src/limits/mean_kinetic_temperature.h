// The mean kinetic temperature: the single temperature that would age a product as much as
// the temperatures it went through, by the Arrhenius relation that cold-chain and storage
// rules use:
//
//   MKT = (ΔH / R) / -ln( Σ tᵢ·exp(-ΔH / (R·Tᵢ)) / Σ tᵢ )
//
// with Tᵢ in kelvin, ΔH the activation energy (83.144 kJ/mol unless the rule in force says
// otherwise), R the gas constant, and tᵢ the time each sample stands for (archive/
// sample_runs.h). With evenly spaced samples the weights are equal, and this is the usual
// formula over n readings.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "archive/measurement_columns.h"
#include "archive/sample_runs.h"

namespace vs {

inline constexpr double kGasConstant = 8.314462618;         // J/(mol·K)
inline constexpr double kDefaultActivationEnergy = 83.144;  // kJ/mol

enum class TemperatureScale { kCelsius, kFahrenheit };

// The scale of a unit as measurements show it ("°C", "°F"); none for any other unit.
std::optional<TemperatureScale> TemperatureScaleOf(std::string_view unit);

// The scale of a measurement that is a temperature something was kept at; none for any other,
// and for a dew point, which is shown in degrees but tells the air's moisture.
std::optional<TemperatureScale> KineticScale(const MeasurementLabel& label);

// Over the samples of `range`, in the scale of the values; none when no sample that is a
// number stands for any time, when one lies at or below absolute zero, or when the energy is
// not positive. `activationEnergy` is in kJ/mol.
std::optional<double> MeanKineticTemperature(const SampleTimeline& timeline,
                                             std::span<const float> values, SampleRange range,
                                             TemperatureScale scale,
                                             double activationEnergy = kDefaultActivationEnergy);

}  // namespace vs
