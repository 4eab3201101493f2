// Raw readings to engineering units. Arithmetic is in double precision, but the divider
// ratios, the thermistor's resistance and the logarithms are held in single precision, and
// every result is stored as a float. Those roundings are part of what a reading means: a value
// rounded to its step lands on one side of a half or the other depending on them, so they are
// kept exactly where they are.
//
// Parameter layouts (F[k]: big-endian float at offset k, B[k]: byte at offset k):
//   thermistor block   F[0] divider ohms, F[4] range ohms (0: plain divider), F[8] step,
//                      B[12] curve (only 0 is known)
//   code 2, 9          thermistor block, B[13] unit (1: *F, else *C)
//   code 3             F[0] step
//   code 4             thermistor block, F[13] humidity step
//   code 5             thermistor block, F[13] humidity step, B[17] unit (0 *C, 1 *F, 2 gm/M3)
//   code 6             F[0] value at reading 0, F[4] value at reading 65536, F[8] step
//   code 10            F[0], F[4] sensor calibration, F[8] step
//   code 12            thermistor block, code 10 block at 13, B[25] unit as code 5
// Every function checks its parameter and reading counts first, so it never reads past the
// spans it is given even when called with fewer bytes than the decoder guarantees.
#include "sensors/conversion.h"

#include <algorithm>
#include <cmath>

#include "core/byte_order.h"

namespace vs {

namespace {

constexpr std::size_t kThermistorBlock = 13;

float F(std::span<const std::uint8_t> params, std::size_t offset) {
    return ReadF32BE(params.data() + offset);
}

bool Fits(std::span<const std::uint8_t> params, std::size_t minLength,
          std::span<const std::uint16_t> readings, std::size_t inputs) {
    return params.size() >= minLength && readings.size() >= inputs;
}

// The divider ratio r / (65536 - r); a reading of 0 counts as 1 so that the logarithms that
// follow stay finite.
float DividerRatio(std::uint16_t reading) {
    const double r = reading == 0 ? 1.0 : reading;
    return static_cast<float>(r / (65536.0 - r));
}

// Relative humidity of the resistive sensor at temperature t (degrees C), limited to 0..100.
double ResistiveHumidity(std::uint16_t reading, double t) {
    const float l = static_cast<float>(std::log(static_cast<double>(DividerRatio(reading))));
    const double ll = static_cast<double>(l) * l;
    const double rh =
        0.0119976 * t * ll + 0.658541 * ll - 0.0287546 * t * l - 9.00193 * l - 0.24443 * t + 54.166;
    return std::clamp(rh, 0.0, 100.0);
}

// Water vapour pressure from temperature and humidity, then dew point (unit 0 *C, 1 *F) or
// absolute humidity (unit 2). An unknown unit is refused with the unrounded dew point in *C
// left in the value.
ResultCode DewPointOrAbsolute(float& value, double t, double rh, std::uint8_t unit,
                              double absoluteStep, double dewPointStep) {
    const double e = -2.4111 + 0.0704914 * t - 0.000211458 * t * t;
    double vp = rh * static_cast<double>(0.01f) * std::exp(e);
    value = static_cast<float>(vp);
    // Keeps the absolute-humidity division away from zero. The replacement is +272, not -272,
    // as the format has always computed it; no thermistor reading comes near it.
    if (t < -272.0) {
        t = 272.0;
    }
    if (unit == 2) {
        value = static_cast<float>(RoundToStep(vp * 14923.0 / (t + 273.0), absoluteStep));
        return rc::kOk;
    }
    if (vp <= 0.0) {
        vp = 0.0001;
    }
    const float lnVp = static_cast<float>(std::log(vp));
    double dp = 38.8003 + 18.6709 * lnVp + 1.4103 * static_cast<double>(lnVp) * lnVp;
    value = static_cast<float>(dp);
    if (unit == 1) {
        dp = dp * 1.8 + 32.0;
    } else if (unit != 0) {
        return rc::kLayoutRefused;
    }
    value = static_cast<float>(RoundToStep(dp, dewPointStep * (unit + 1)));
    return rc::kOk;
}

}  // namespace

double RoundToStep(double value, double step) {
    // No step means no rounding; the catalogue never holds one, but a layout block may.
    if (step == 0.0) {
        return value;
    }
    const double q = value / step;
    const double r = q >= 0.0 ? std::floor(q + 0.5) : std::ceil(q - 0.5);
    return r * step;
}

ResultCode ConvertThermistor(float& value, std::span<const std::uint8_t> params,
                             std::span<const std::uint16_t> readings) {
    if (!Fits(params, kThermistorBlock, readings, 1)) {
        return rc::kLayoutRefused;
    }
    const double divider = F(params, 0);
    const double range = F(params, 4);
    float resistance = 0.0f;
    if (range == 0.0) {
        resistance = static_cast<float>(divider * DividerRatio(readings[0]));
    } else {
        // A range resistor narrows the divider's span to [lo, hi] of the full scale.
        const double r = readings[0] == 0 ? 1.0 : readings[0];
        const float lo = static_cast<float>(10000.0 / (range + 20000.0));
        const float hi = static_cast<float>((range + 10000.0) / (range + 20000.0));
        const float u = static_cast<float>(lo + (static_cast<double>(hi) - lo) * r / 65536.0);
        resistance = static_cast<float>(divider * u / (1.0 - u));
    }
    const float l = static_cast<float>(std::log10(static_cast<double>(resistance)));
    value = l;
    if (params[12] != 0) {
        return rc::kLayoutRefused;
    }
    const double l2 = static_cast<double>(l) * l;
    const double t = 0.24814 * l2 * l2 - 5.539 * l2 * l + 51.576 * l2 - 267.344 * l + 560.112;
    value = static_cast<float>(t);
    return rc::kOk;
}

ResultCode ConvertTemperature(float& value, std::span<const std::uint8_t> params,
                              std::span<const std::uint16_t> readings) {
    if (!Fits(params, 14, readings, 1)) {
        return rc::kLayoutRefused;
    }
    if (const ResultCode result = ConvertThermistor(value, params, readings)) {
        return result;
    }
    double t = value;
    if (params[13] == 1) {
        t = t * 1.8 + 32.0;
    }
    value = static_cast<float>(RoundToStep(t, F(params, 8)));
    return rc::kOk;
}

ResultCode ConvertHumidityFixed(float& value, std::span<const std::uint8_t> params,
                                std::span<const std::uint16_t> readings) {
    if (!Fits(params, 4, readings, 1)) {
        return rc::kLayoutRefused;
    }
    value = static_cast<float>(RoundToStep(ResistiveHumidity(readings[0], 22.0), F(params, 0)));
    return rc::kOk;
}

ResultCode ConvertHumidity(float& value, std::span<const std::uint8_t> params,
                           std::span<const std::uint16_t> readings) {
    if (!Fits(params, 17, readings, 2)) {
        return rc::kLayoutRefused;
    }
    float t = 0.0f;
    if (const ResultCode result = ConvertThermistor(t, params, readings.first(1))) {
        return result;
    }
    value = static_cast<float>(RoundToStep(ResistiveHumidity(readings[1], t), F(params, 13)));
    return rc::kOk;
}

ResultCode ConvertDewPoint(float& value, std::span<const std::uint8_t> params,
                           std::span<const std::uint16_t> readings) {
    if (!Fits(params, 18, readings, 2)) {
        return rc::kLayoutRefused;
    }
    float t = 0.0f;
    if (const ResultCode result = ConvertThermistor(t, params, readings.first(1))) {
        return result;
    }
    return DewPointOrAbsolute(value, t, ResistiveHumidity(readings[1], t), params[17],
                              F(params, 13), F(params, 8));
}

ResultCode ConvertLinear(float& value, std::span<const std::uint8_t> params,
                         std::span<const std::uint16_t> readings) {
    if (!Fits(params, 12, readings, 1)) {
        return rc::kLayoutRefused;
    }
    const double atZero = F(params, 0);
    const double atFull = F(params, 4);
    value = static_cast<float>(
        RoundToStep(atZero + (atFull - atZero) * readings[0] / 65536.0, F(params, 8)));
    return rc::kOk;
}

ResultCode ConvertHighResTemperature(float& value, std::span<const std::uint8_t> params,
                                     std::span<const std::uint16_t> readings) {
    if (!Fits(params, 14, readings, 2)) {
        return rc::kLayoutRefused;
    }
    // The fine channel's sample byte extends the coarse reading by eight bits: for sample bytes
    // b1 and b2 the combined reading is b1 * 256 - 128 + b2.
    const std::uint16_t combined =
        static_cast<std::uint16_t>(readings[0] + (readings[1] + 128) / 256);
    return ConvertTemperature(value, params, std::span<const std::uint16_t>(&combined, 1));
}

ResultCode ConvertPolyHumidity(float& value, std::span<const std::uint8_t> params,
                               std::span<const std::uint16_t> readings) {
    if (!Fits(params, 12, readings, 1)) {
        return rc::kLayoutRefused;
    }
    const double w = readings[0] / 256.0;
    const double v = (w - 10.0) / (F(params, 4) + 10.0 - 0.317 * F(params, 0));
    const double rh = -0.18 + 270.85 * v + 1741.07 * v * v - 4314.0 * v * v * v;
    value = static_cast<float>(RoundToStep(rh, F(params, 8)));
    return rc::kOk;
}

ResultCode ConvertRawCount(float& value, std::span<const std::uint8_t>,
                           std::span<const std::uint16_t> readings) {
    if (readings.empty()) {
        return rc::kLayoutRefused;
    }
    value = static_cast<float>((readings[0] + 128) * 0.00390625);
    return rc::kOk;
}

ResultCode ConvertPolyDewPoint(float& value, std::span<const std::uint8_t> params,
                               std::span<const std::uint16_t> readings) {
    if (!Fits(params, 26, readings, 2)) {
        return rc::kLayoutRefused;
    }
    float t = 0.0f;
    if (const ResultCode result = ConvertThermistor(t, params, readings.first(1))) {
        return result;
    }
    float rh = 0.0f;
    if (const ResultCode result =
            ConvertPolyHumidity(rh, params.subspan(kThermistorBlock), readings.subspan(1, 1))) {
        return result;
    }
    return DewPointOrAbsolute(value, t, std::clamp(static_cast<double>(rh), 0.1, 100.0), params[25],
                              F(params, 21), F(params, 8));
}

ResultCode SelectConversion(std::uint16_t code, ConversionInfo& out) {
    struct Row {
        std::uint16_t code;
        ConversionInfo info;
    };
    static constexpr Row kConversions[] = {
        {1, {ConvertThermistor, 13, 1}},         {2, {ConvertTemperature, 14, 1}},
        {3, {ConvertHumidityFixed, 4, 1}},       {4, {ConvertHumidity, 17, 2}},
        {5, {ConvertDewPoint, 18, 2}},           {6, {ConvertLinear, 12, 1}},
        {9, {ConvertHighResTemperature, 14, 2}}, {10, {ConvertPolyHumidity, 12, 1}},
        {11, {ConvertRawCount, 0, 1}},           {12, {ConvertPolyDewPoint, 26, 2}},
    };
    for (const Row& row : kConversions) {
        if (row.code == code) {
            out = row.info;
            return rc::kOk;
        }
    }
    return rc::kLayoutRefused;
}

}  // namespace vs
