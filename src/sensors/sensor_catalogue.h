// The built-in sensor catalogue: name tables, sensor types and groups, measurement
// definitions and sets, and the preset layouts. Record entries are byte strings in the same
// value encoding as a layout block and are read with the same readers.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "core/result_code.h"
#include "sensors/value_encoding.h"

namespace vs {

// Real entries per list. Local entries of a layout block are numbered from these, so a list
// and its count change together.
inline constexpr std::uint16_t kPresetLayoutCount = 7;
inline constexpr std::uint16_t kSensorGroupCount = 2;
inline constexpr std::uint16_t kSensorTypeCount = 16;
inline constexpr std::uint16_t kSensorNameCount = 16;
inline constexpr std::uint16_t kModelCodeCount = 16;
inline constexpr std::uint16_t kMeasurementSetCount = 2;
inline constexpr std::uint16_t kMeasurementDefCount = 20;
inline constexpr std::uint16_t kQuantityNameCount = 12;
inline constexpr std::uint16_t kUnitNameCount = 9;

// One record (sensor group, sensor type, measurement set or definition) in the value encoding.
using CatalogueEntry = std::span<const std::uint8_t>;

struct PresetLayout {
    std::string_view label;
    std::span<const std::uint8_t> channelFlags;  // N, then rows of N flag bytes
    std::span<const std::uint8_t> block;         // layout block bytes, without "EOF"
};

// The nine lists, each followed by its "EOF" terminator entry (so each holds count + 1
// entries). Record entries hold catalogue references only.
struct SensorCatalogue {
    std::span<const PresetLayout> PresetLayouts;
    std::span<const CatalogueEntry> SensorGroups;
    std::span<const CatalogueEntry> SensorTypes;
    std::span<const std::string_view> SensorNames;
    std::span<const std::string_view> ModelCodes;
    std::span<const CatalogueEntry> MeasurementSets;
    std::span<const CatalogueEntry> MeasurementDefs;
    std::span<const std::string_view> QuantityNames;
    std::span<const std::string_view> UnitNames;
};

const SensorCatalogue& BuiltInCatalogue();

// The seven ready-made layouts, by entry number; any other number gives the terminator entry,
// whose "EOF" block no decode accepts.
const PresetLayout& GetPresetLayout(std::uint16_t index);

// 0 when every list ends where its count says, else 28. The first form checks the built-in
// catalogue.
ResultCode VerifyCatalogue();
ResultCode VerifyCatalogue(const SensorCatalogue& catalogue);

}  // namespace vs
