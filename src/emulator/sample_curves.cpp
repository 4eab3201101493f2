#include "emulator/sample_curves.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

namespace vs {
namespace {

constexpr double kDaySeconds = 86400.0;

std::uint8_t ClampByte(double value) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(value), 1L, 255L));
}

// Deterministic noise in [-1, 1) from a deployment, a sample and a channel (splitmix64).
double Noise(std::uint64_t a, std::uint64_t b, std::uint64_t c) {
    std::uint64_t z = a * 0x9E3779B97F4A7C15ULL ^
                      (b + 0x632BE59BD9B4E5ULL) * 0xBF58476D1CE4E5B9ULL ^
                      (c + 1) * 0x94D049BB133111EBULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    return static_cast<double>(z >> 11) / static_cast<double>(1ULL << 52) - 1.0;
}

// The thermistor's curve: temperature from log10 of the resistance, a quartic falling
// monotonically over the sensor's range.
double CurveTemperature(double log10R) {
    const double l = log10R;
    return (((0.24814 * l - 5.539) * l + 51.576) * l - 267.344) * l + 560.112;
}

// Polynomial RH sensor (catalogue sensor type 7: 130 and 1070), rising over its range.
constexpr double kHumiditySpan = 1070.0 + 10.0 - 0.317 * 130.0;
double CurveHumidity(double v) {
    return ((-4314.0 * v + 1741.07) * v + 270.85) * v - 0.18;
}

// Temperature of every raw reading over the 10 kOhm divider, falling as the reading rises
// (an NTC thermistor), worked out once.
const std::vector<float>& ReadingTemperatures() {
    static const std::vector<float> table = [] {
        std::vector<float> t(65536);
        for (std::size_t r = 1; r < t.size(); ++r) {
            const double x = static_cast<double>(r) / (65536.0 - static_cast<double>(r));
            t[r] = static_cast<float>(CurveTemperature(std::log10(10000.0 * x)));
        }
        t[0] = t[1];
        return t;
    }();
    return table;
}

// Humidity read from each sample byte b (reading b * 256 - 128, so w = b - 0.5), rising.
const std::array<double, 256>& ByteHumidities() {
    static const std::array<double, 256> table = [] {
        std::array<double, 256> h{};
        for (int b = 0; b < 256; ++b) {
            h[b] = CurveHumidity((b - 0.5 - 10.0) / kHumiditySpan);
        }
        return h;
    }();
    return table;
}

struct Conditions {
    double temperature;  // channel 0's air or water
    double second;       // a second, sheltered thermistor
    double humidity;
    double battery;
};

Conditions At(const DeploymentConfig& d, double t) {
    const double day = std::fmod(t, kDaySeconds) / kDaySeconds;
    const double phase = 2 * std::numbers::pi * (day - 0.375);  // warmest at 15:00
    const double days = t / kDaySeconds;
    const double seed = d.deployment * 0.7;
    const double weather = 1.1 * std::sin(2 * std::numbers::pi * days / 3.7 + seed) +
                           0.6 * std::sin(2 * std::numbers::pi * days / 11.0 + 2 * seed);
    Conditions c{};
    c.temperature = d.meanTemperature + d.dailySwing * std::sin(phase) + weather;
    c.second = d.meanTemperature - 1.0 + 0.4 * d.dailySwing * std::sin(phase - 0.6) + weather;
    c.humidity =
        std::clamp(65.0 - 3.0 * (c.temperature - d.meanTemperature) - 2.0 * weather, 5.0, 98.0);
    const double elapsedDays = std::max(0.0, t - d.startTime) / kDaySeconds;
    c.battery = std::max(5.0, 99.0 - 0.35 * elapsedDays);
    return c;
}

void ChannelBytes(const DeploymentConfig& d, double t, std::uint64_t index,
                  std::array<std::uint8_t, 4>& out) {
    const Conditions c = At(d, t);
    for (int ch = 0; ch < 4; ++ch) {
        const double jitter = Noise(d.deployment, index, static_cast<std::uint64_t>(ch));
        switch (d.curves[ch]) {
            case CurveKind::kTemperature:
            case CurveKind::kFineTemperature: {
                // A fine channel refines the temperature channel before it.
                int source = ch;
                if (d.curves[ch] == CurveKind::kFineTemperature && ch > 0) {
                    source = ch - 1;
                }
                const double base = source == 0 ? c.temperature : c.second;
                const double sourceJitter =
                    Noise(d.deployment, index, static_cast<std::uint64_t>(source));
                const ThermistorBytes b = TemperatureBytes(base + 0.03 * sourceJitter);
                out[ch] = d.curves[ch] == CurveKind::kTemperature ? b.coarse : b.fine;
                break;
            }
            case CurveKind::kHumidity:
                out[ch] = HumidityByte(c.humidity + 0.8 * jitter);
                break;
            case CurveKind::kBattery:
                out[ch] = BatteryByte(c.battery);
                break;
        }
    }
}

}  // namespace

ThermistorBytes TemperatureBytes(double celsius) {
    const std::vector<float>& table = ReadingTemperatures();
    // The lowest reading at or below the wanted temperature.
    const auto at = std::lower_bound(table.begin() + 128, table.begin() + 65153, celsius,
                                     [](float t, double want) { return t > want; });
    const long r = std::clamp(static_cast<long>(at - table.begin()), 128L, 65152L);
    // The combined reading of a coarse byte c and a fine byte f is c * 256 - 128 + f.
    const long coarse = std::clamp((r + 128) / 256, 1L, 255L);
    const long fine = std::clamp(r + 128 - coarse * 256, 1L, 255L);
    return {static_cast<std::uint8_t>(coarse), static_cast<std::uint8_t>(fine)};
}

std::uint8_t HumidityByte(double percent) {
    const std::array<double, 256>& table = ByteHumidities();
    const auto at = std::lower_bound(table.begin() + 1, table.end(), percent);
    if (at == table.end()) {
        return 255;
    }
    const long b = at - table.begin();
    // Whichever of the two neighbouring bytes reads closer.
    if (b > 1 && percent - table[b - 1] < *at - percent) {
        return static_cast<std::uint8_t>(b - 1);
    }
    return static_cast<std::uint8_t>(b);
}

std::uint8_t BatteryByte(double percent) {
    // Linear from -587 % at reading 0 to 527 % at reading 65536.
    const double reading = (percent + 587.0) / 1114.0 * 65536.0;
    return ClampByte((reading + 128.0) / 256.0);
}

std::vector<std::uint8_t> GenerateSamples(const DeploymentConfig& deployment,
                                          std::uint32_t firstIndex, std::uint32_t count) {
    std::vector<std::uint8_t> out;
    const std::uint8_t enabled = deployment.channelEnable & 0x0F;
    out.reserve(static_cast<std::size_t>(count) * static_cast<std::size_t>(std::popcount(enabled)));
    std::array<std::uint8_t, 4> bytes{};
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t index = std::uint64_t{firstIndex} + i;
        const double t =
            deployment.startTime + static_cast<double>(index) * deployment.interval / 2;
        ChannelBytes(deployment, t, index, bytes);
        for (int ch = 0; ch < 4; ++ch) {
            if (enabled & (1u << ch)) {
                out.push_back(bytes[ch]);
            }
        }
    }
    return out;
}

std::array<std::uint8_t, 5> CurrentReading(const DeploymentConfig& deployment,
                                           std::uint32_t loggerSeconds) {
    std::array<std::uint8_t, 4> bytes{};
    ChannelBytes(deployment, loggerSeconds, loggerSeconds, bytes);
    return {bytes[0], bytes[1], bytes[2], bytes[3],
            BatteryByte(At(deployment, loggerSeconds).battery)};
}

}  // namespace vs
