// The built-in sensor catalogue: name tables, sensor types and groups, measurement
// definitions and sets, and the preset layouts. Record entries are byte strings in the same
// value encoding as a layout block and are read with the same readers.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "core/result_code.h"

namespace vs {

inline constexpr std::uint16_t kPresetLayoutCount = 7;
inline constexpr std::uint16_t kSensorGroupCount = 2;
inline constexpr std::uint16_t kSensorTypeCount = 16;
inline constexpr std::uint16_t kSensorNameCount = 16;
inline constexpr std::uint16_t kModelCodeCount = 16;
inline constexpr std::uint16_t kMeasurementSetCount = 2;
inline constexpr std::uint16_t kMeasurementDefCount = 20;
inline constexpr std::uint16_t kQuantityNameCount = 12;
inline constexpr std::uint16_t kUnitNameCount = 9;

struct PresetLayout {
    std::string_view label;
    std::span<const std::uint8_t> channelFlags;  // N, then rows of N flag bytes
    std::span<const std::uint8_t> block;         // layout block bytes, without "EOF"
};

// The seven ready-made layouts, by entry number.
const PresetLayout& GetPresetLayout(std::uint16_t index);

// 0 when every list ends where its count says, else 28.
ResultCode VerifyCatalogue();

}  // namespace vs
