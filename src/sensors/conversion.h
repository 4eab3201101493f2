// Conversion of raw readings (sample byte b -> b*256-128, 128 for b = 0) into engineering
// units. Every conversion fills one single-precision value from the measurement's parameter
// bytes (input sensors' bytes in input order, then the definition's own) and its readings.
#pragma once

#include <cstdint>
#include <span>

#include "core/result_code.h"

namespace vs {

using ConversionFn = ResultCode (*)(float& value, std::span<const std::uint8_t> params,
                                    std::span<const std::uint16_t> readings);

struct ConversionInfo {
    ConversionFn function = nullptr;
    std::uint16_t minParamLength = 0;
    std::uint16_t inputCount = 0;
};

// Conversion code -> function, minimum parameter length and input count; 28 for a code that
// is not in the table.
ResultCode SelectConversion(std::uint16_t code, ConversionInfo& out);

// Rounds to a multiple of step, halves away from zero.
double RoundToStep(double value, double step);

ResultCode ConvertThermistor(float& value, std::span<const std::uint8_t> params,
                             std::span<const std::uint16_t> readings);  // code 1
ResultCode ConvertTemperature(float& value, std::span<const std::uint8_t> params,
                              std::span<const std::uint16_t> readings);  // code 2
ResultCode ConvertHumidityFixed(float& value, std::span<const std::uint8_t> params,
                                std::span<const std::uint16_t> readings);  // code 3
ResultCode ConvertHumidity(float& value, std::span<const std::uint8_t> params,
                           std::span<const std::uint16_t> readings);  // code 4
ResultCode ConvertDewPoint(float& value, std::span<const std::uint8_t> params,
                           std::span<const std::uint16_t> readings);  // code 5
ResultCode ConvertLinear(float& value, std::span<const std::uint8_t> params,
                         std::span<const std::uint16_t> readings);  // code 6
ResultCode ConvertHighResTemperature(float& value, std::span<const std::uint8_t> params,
                                     std::span<const std::uint16_t> readings);  // code 9
ResultCode ConvertPolyHumidity(float& value, std::span<const std::uint8_t> params,
                               std::span<const std::uint16_t> readings);  // code 10
ResultCode ConvertRawCount(float& value, std::span<const std::uint8_t> params,
                           std::span<const std::uint16_t> readings);  // code 11
ResultCode ConvertPolyDewPoint(float& value, std::span<const std::uint8_t> params,
                               std::span<const std::uint16_t> readings);  // code 12

}  // namespace vs
