// Sample bytes as the logger's sensors would have recorded them: a lake or a room with a
// daily temperature cycle and slower weather, humidity that falls as the air warms, and a
// battery that runs down over the deployment. Values are physical first (degrees, percent)
// and then turned into the raw bytes of the sensors the preset layouts name, so that a
// decoded archive shows plausible engineering values. Every byte is 1 to 255.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "emulator/emulator_config.h"

namespace vs {

// Packed sample bytes of samples firstIndex .. firstIndex + count - 1 of a deployment: one
// byte per enabled channel, ascending channel order. Sample i was taken i x interval
// half-seconds after the start.
std::vector<std::uint8_t> GenerateSamples(const DeploymentConfig& deployment,
                                          std::uint32_t firstIndex, std::uint32_t count);

// The five bytes of a current reading at `loggerSeconds` (seconds from 1980): channels 0 to
// 3 whether enabled or not, then the battery.
std::array<std::uint8_t, 5> CurrentReading(const DeploymentConfig& deployment,
                                           std::uint32_t loggerSeconds);

// Sensor bytes of a physical value, as the catalogue's sensors produce them.
struct ThermistorBytes {
    std::uint8_t coarse = 0;
    std::uint8_t fine = 0;  // the added-resolution byte
};
ThermistorBytes TemperatureBytes(double celsius);
std::uint8_t HumidityByte(double percent);
std::uint8_t BatteryByte(double percent);

}  // namespace vs
