// The catalogue's entries, byte for byte in the layout encoding. Every value uses its shortest
// form; the only two-byte value is the kind code 0x7FFF of the null sensor type (FF FF).
// Parameter floats are kept as the big-endian bytes the logger uses, so they read back bit for
// bit (3D CC CC CC is one step below the nearest float to 0.1, 3A 83 12 6E one step below
// 0.001).
#include "sensors/sensor_catalogue.h"

#include <array>
#include <cstddef>

namespace vs {

namespace {

constexpr std::uint8_t kEof[] = {'E', 'O', 'F'};

// --- Name tables (entries 8 and 9 of the sensor names begin with a blank). ---

constexpr std::string_view kSensorNames[] = {
    "",
    "Temperature",
    "Humidity",
    "Light Intensity",
    "Voltage",
    "Onboard Battery",
    "CO Electrochemical",
    "Added Resolution",
    " -40 F to +212 F",
    " +32 F to +110 F",
    "0-20 Amp AC",
    "0-50 Amp AC",
    "0-100 Amp AC",
    "0-200 Amp AC",
    "0-600 Amp AC",
    "4-20mA Input Cable",
    "EOF",
};

constexpr std::string_view kModelCodes[] = {
    "",               // 0
    "RQX4-N",         // 1
    "VLD-310",        // 2
    "",               // 3
    "Lead-3.5-Twin",  // 4
    "",               // 5
    "",               // 6
    "QMer4",          // 7
    "RQX4-NA",        // 8
    "RQX4-NB",        // 9
    "LX-A",           // 10
    "LX-B",           // 11
    "LX-C",           // 12
    "LX-D",           // 13
    "LX-E",           // 14
    "LEAD-4-20mA",    // 15
    "EOF",            // terminator
};

constexpr std::string_view kQuantityNames[] = {
    "",               // 0
    "Temperature",    // 1
    "Intensity",      // 2
    "RH",             // 3
    "Voltage",        // 4
    "Dew Point",      // 5
    "Battery",        // 6
    "Uncomp RH",      // 7
    "Abs Humidity",   // 8
    "Raw AtoD",       // 9
    "High-Res Temp",  // 10
    "Current",        // 11
    "EOF",            // terminator
};

// The asterisk stands for the degree sign.
constexpr std::string_view kUnitNames[] = {
    "", "*C", "*F", "%", "Lumens", "V", "gm/M3", "mA", "Amps", "EOF",
};

// --- Sensor groups: member count, then sensor-type references. ---

constexpr std::uint8_t kGroup0[] = {0x01, 0x80};
// The sensor types a grouped channel may carry; the first (type 4) is assumed when the logger
// reports a sensor that is not a member.
constexpr std::uint8_t kGroup1[] = {0x0A, 0x84, 0x81, 0x88, 0x89, 0x8A,
                                    0x8B, 0x8C, 0x8D, 0x8E, 0x8F};

constexpr CatalogueEntry kSensorGroups[] = {kGroup0, kGroup1, kEof};

// --- Sensor types: kind code, name, model code, parameter length, parameter bytes. ---

constexpr std::uint8_t kType0[] = {0xFF, 0xFF, 0x80, 0x80, 0x00};
// Thermistor block: divider 10000.0, range 0.0, step 0.01, curve 0.
constexpr std::uint8_t kType1[] = {0x01, 0x81, 0x81, 0x0D, 0x46, 0x1C, 0x40, 0x00, 0x00,
                                   0x00, 0x00, 0x00, 0x3C, 0x23, 0xD7, 0x0A, 0x00};
// Step 0.099999994.
constexpr std::uint8_t kType2[] = {0x02, 0x82, 0x82, 0x04, 0x3D, 0xCC, 0xCC, 0xCC};
// 0.0 to 750.0 lumens, step 1.0.
constexpr std::uint8_t kType3[] = {0x03, 0x83, 0x83, 0x0C, 0x00, 0x00, 0x00, 0x00,
                                   0x44, 0x3B, 0x80, 0x00, 0x3F, 0x80, 0x00, 0x00};
// 0.0 to 2.5 V, step 0.00099999993.
constexpr std::uint8_t kType4[] = {0x04, 0x84, 0x84, 0x0C, 0x00, 0x00, 0x00, 0x00,
                                   0x40, 0x20, 0x00, 0x00, 0x3A, 0x83, 0x12, 0x6E};
// -587.0 to 527.0 %, step 1.0.
constexpr std::uint8_t kType5[] = {0x05, 0x85, 0x85, 0x0C, 0xC4, 0x12, 0xC0, 0x00,
                                   0x44, 0x03, 0xC0, 0x00, 0x3F, 0x80, 0x00, 0x00};
// The fine reading of the high-resolution temperature; it has no parameters of its own.
constexpr std::uint8_t kType6[] = {0x06, 0x87, 0x80, 0x00};
// Cubic humidity sensor: 130.0, 1070.0, step 0.099999994.
constexpr std::uint8_t kType7[] = {0x08, 0x82, 0x87, 0x0C, 0x43, 0x02, 0x00, 0x00,
                                   0x44, 0x85, 0xC0, 0x00, 0x3D, 0xCC, 0xCC, 0xCC};
constexpr std::uint8_t kType8[] = {0x01, 0x88, 0x88, 0x0D, 0x46, 0x1C, 0x40, 0x00, 0x00,
                                   0x00, 0x00, 0x00, 0x3C, 0x23, 0xD7, 0x0A, 0x00};
// Divider 12100.0 with range resistance 16528.924.
constexpr std::uint8_t kType9[] = {0x01, 0x89, 0x89, 0x0D, 0x46, 0x3D, 0x10, 0x00, 0x46,
                                   0x81, 0x21, 0xD9, 0x3C, 0x23, 0xD7, 0x0A, 0x00};
// Current clamps: 0 to 20, 50, 100, 200 and 600 A.
constexpr std::uint8_t kType10[] = {0x0A, 0x8A, 0x8A, 0x0C, 0x00, 0x00, 0x00, 0x00,
                                    0x41, 0xA0, 0x00, 0x00, 0x3C, 0x23, 0xD7, 0x0A};
constexpr std::uint8_t kType11[] = {0x0A, 0x8B, 0x8B, 0x0C, 0x00, 0x00, 0x00, 0x00,
                                    0x42, 0x48, 0x00, 0x00, 0x3C, 0x23, 0xD7, 0x0A};
constexpr std::uint8_t kType12[] = {0x0A, 0x8C, 0x8C, 0x0C, 0x00, 0x00, 0x00, 0x00,
                                    0x42, 0xC8, 0x00, 0x00, 0x3D, 0xCC, 0xCC, 0xCC};
constexpr std::uint8_t kType13[] = {0x0A, 0x8D, 0x8D, 0x0C, 0x00, 0x00, 0x00, 0x00,
                                    0x43, 0x48, 0x00, 0x00, 0x3D, 0xCC, 0xCC, 0xCC};
constexpr std::uint8_t kType14[] = {0x0A, 0x8E, 0x8E, 0x0C, 0x00, 0x00, 0x00, 0x00,
                                    0x44, 0x16, 0x00, 0x00, 0x3F, 0x80, 0x00, 0x00};
// 4-20 mA input: 0.0 to 20.1613 mA, step 0.01.
constexpr std::uint8_t kType15[] = {0x09, 0x8F, 0x8F, 0x0C, 0x00, 0x00, 0x00, 0x00,
                                    0x41, 0xA1, 0x4A, 0x57, 0x3C, 0x23, 0xD7, 0x0A};

constexpr CatalogueEntry kSensorTypes[] = {
    kType0, kType1,  kType2,  kType3,  kType4,  kType5,  kType6,  kType7, kType8,
    kType9, kType10, kType11, kType12, kType13, kType14, kType15, kEof,
};

// --- Measurement sets. Neither has members: selecting set 1 selects every definition. ---

constexpr std::uint8_t kSetEmpty[] = {0x00};

constexpr CatalogueEntry kMeasurementSets[] = {kSetEmpty, kSetEmpty, kEof};

// --- Measurement definitions: input count, input kind codes, quantity, unit, conversion
// code, parameter length, parameter bytes. The one parameter byte of the temperature-like
// definitions picks the output: 0 *C, 1 *F, 2 gm/M3. ---

constexpr std::uint8_t kDef0[] = {0x01, 0x00, 0x80, 0x80, 0x00, 0x00};
constexpr std::uint8_t kDef1[] = {0x01, 0x01, 0x81, 0x82, 0x02, 0x01, 0x01};
constexpr std::uint8_t kDef2[] = {0x01, 0x01, 0x81, 0x81, 0x02, 0x01, 0x00};
constexpr std::uint8_t kDef3[] = {0x02, 0x01, 0x02, 0x83, 0x83, 0x04, 0x00};
constexpr std::uint8_t kDef4[] = {0x02, 0x01, 0x02, 0x85, 0x82, 0x05, 0x01, 0x01};
constexpr std::uint8_t kDef5[] = {0x02, 0x01, 0x02, 0x85, 0x81, 0x05, 0x01, 0x00};
constexpr std::uint8_t kDef6[] = {0x01, 0x03, 0x82, 0x84, 0x06, 0x00};
constexpr std::uint8_t kDef7[] = {0x01, 0x04, 0x84, 0x85, 0x06, 0x00};
constexpr std::uint8_t kDef8[] = {0x01, 0x05, 0x86, 0x83, 0x06, 0x00};
constexpr std::uint8_t kDef9[] = {0x01, 0x02, 0x87, 0x83, 0x03, 0x00};
constexpr std::uint8_t kDef10[] = {0x02, 0x01, 0x02, 0x88, 0x86, 0x05, 0x01, 0x02};
constexpr std::uint8_t kDef11[] = {0x02, 0x01, 0x06, 0x8A, 0x82, 0x09, 0x01, 0x01};
constexpr std::uint8_t kDef12[] = {0x02, 0x01, 0x06, 0x8A, 0x81, 0x09, 0x01, 0x00};
// Needs a sensor of kind 7, which only a layout block can supply.
constexpr std::uint8_t kDef13[] = {0x01, 0x07, 0x89, 0x80, 0x0A, 0x00};
constexpr std::uint8_t kDef14[] = {0x01, 0x08, 0x83, 0x83, 0x0A, 0x00};
constexpr std::uint8_t kDef15[] = {0x01, 0x09, 0x8B, 0x87, 0x06, 0x00};
constexpr std::uint8_t kDef16[] = {0x01, 0x0A, 0x8B, 0x88, 0x06, 0x00};
constexpr std::uint8_t kDef17[] = {0x02, 0x01, 0x08, 0x85, 0x82, 0x0C, 0x01, 0x01};
constexpr std::uint8_t kDef18[] = {0x02, 0x01, 0x08, 0x85, 0x81, 0x0C, 0x01, 0x00};
constexpr std::uint8_t kDef19[] = {0x02, 0x01, 0x08, 0x88, 0x86, 0x0C, 0x01, 0x02};

constexpr CatalogueEntry kMeasurementDefs[] = {
    kDef0,  kDef1,  kDef2,  kDef3,  kDef4,  kDef5,  kDef6,  kDef7,  kDef8,  kDef9, kDef10,
    kDef11, kDef12, kDef13, kDef14, kDef15, kDef16, kDef17, kDef18, kDef19, kEof,
};

// --- Preset layouts: label, channel flag string, layout block followed by "EOF". ---

constexpr std::uint8_t kFlagsBench[] = {0x05, 0x01, 0x01, 0x01, 0x01, 0x00, 0x01,
                                        0x01, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00,
                                        0x01, 0x00, 0x00, 0x00, 0x00, 0x84, 0x00};
constexpr std::uint8_t kFlagsBattery[] = {0x01, 0x01, 0x01};
constexpr std::uint8_t kFlagsTempTemp[] = {0x05, 0x01, 0x01, 0x01, 0x01, 0x00,
                                           0x01, 0x01, 0x01, 0x01, 0x01};
constexpr std::uint8_t kFlagsTempRh[] = {0x05, 0x01, 0x01, 0x01, 0x01, 0x00,
                                         0x01, 0x01, 0x01, 0x00, 0x01};
constexpr auto kFlagsFull = [] {
    std::array<std::uint8_t, 31> flags{};
    flags[0] = 0x0F;
    for (std::size_t i = 1; i < flags.size(); ++i) {
        flags[i] = 0x01;
    }
    return flags;
}();

constexpr std::uint8_t kBlockBench1[] = {0x01, 0x00, 0x81, 0x81, 0x82, 0x83,
                                         0x81, 0x85, 'E',  'O',  'F'};
// A local thermistor type on channel 0 with its own name and model code, and two local
// definitions that no channel matches.
constexpr std::uint8_t kBlockBench2[] = {
    0x01, 0x02, 0x81,                                      // version 1, 2 definitions, set 1
    0x00, 0x82, 0x83, 0x81, 0x84,                          // channels
    0x01, 0x00, 0x00, 0x0D, 0x3D, 0x4C, 0xCC, 0xCC, 0x46,  // local sensor type 0
    0x9C, 0x40, 0x00, 0x3C, 0x23, 0xD7, 0x0A, 0x00,        //
    'S',  'p',  'e',  'c',  'i',  'a',  'l',  ' ',  'R',  'a',  'n', 'g', 'e', ' ', 'T', 'e',
    'm',  'p',  'e',  'r',  'a',  't',  'u',  'r',  'e',  0x00, 'Q', 'X', '7', '1', 'R', 0x00,  //
    0x02, 0x01, 0x00, 0x83, 0x83, 0x00, 0x01, 0x00,  // local definition 0
    0x01, 0x00, 0x80, 0x81, 0x01, 0x00,              // local definition 1
    'E',  'O',  'F',
};
// One channel of type 5 under a local set holding definition 8.
constexpr std::uint8_t kBlockBattery[] = {0x01, 0x00, 0x00, 0x85, 0x01, 0x88, 'E', 'O', 'F'};
constexpr std::uint8_t kBlockTempTemp[] = {0x02, 0x00, 0x81, 0x81, 0x86, 0x81,
                                           0x86, 0x85, 'E',  'O',  'F'};
constexpr std::uint8_t kBlockTempRh[] = {0x02, 0x00, 0x81, 0x81, 0x86, 0x87,
                                         0x81, 0x85, 'E',  'O',  'F'};
// Channel 2 carries a local cubic humidity sensor: 159.0, 1068.0, step 0.099999994.
constexpr std::uint8_t kBlockTempOnBoardRh[] = {
    0x02, 0x00, 0x81, 0x81, 0x86, 0x00, 0x81, 0x85, 0x08, 0x82, 0x87, 0x0C, 0x43, 0x1F,
    0x00, 0x00, 0x44, 0x85, 0x80, 0x00, 0x3D, 0xCC, 0xCC, 0xCC, 'E',  'O',  'F',
};
constexpr std::uint8_t kBlockFull[] = {0x02, 0x00, 0x81, 0x81, 0x82, 0x83, 0x84,
                                       0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x8B,
                                       0x8C, 0x8D, 0x8E, 0x8F, 'E',  'O',  'F'};

template <std::size_t N>
constexpr std::span<const std::uint8_t> WithoutEof(const std::uint8_t (&block)[N]) {
    return std::span<const std::uint8_t>(block, N - sizeof kEof);
}

constexpr PresetLayout kPresetLayouts[] = {
    {"Bench Test File 1", kFlagsBench, WithoutEof(kBlockBench1)},
    {"Bench Test File 2", kFlagsBench, WithoutEof(kBlockBench2)},
    {"Battery for Tovik Porvex", kFlagsBattery, WithoutEof(kBlockBattery)},
    {"R41 Velo Temp/Temp", kFlagsTempTemp, WithoutEof(kBlockTempTemp)},
    {"R41 Velo Temp/RH", kFlagsTempRh, WithoutEof(kBlockTempRh)},
    {"R41 Velo Temp/OnBoard RH", kFlagsTempRh, WithoutEof(kBlockTempOnBoardRh)},
    {"Full Macro Sensor List", kFlagsFull, WithoutEof(kBlockFull)},
    {"EOF", kEof, kEof},
};

constexpr SensorCatalogue kCatalogue{
    kPresetLayouts,   kSensorGroups,    kSensorTypes,   kSensorNames, kModelCodes,
    kMeasurementSets, kMeasurementDefs, kQuantityNames, kUnitNames,
};

bool IsEof(std::string_view text) {
    return text == "EOF";
}
bool IsEof(CatalogueEntry entry) {
    return std::string_view(reinterpret_cast<const char*>(entry.data()), entry.size()) == "EOF";
}

template <typename Entry>
bool EndsAt(std::span<const Entry> list, std::uint16_t count) {
    return count < list.size() && IsEof(list[count]);
}

}  // namespace

const SensorCatalogue& BuiltInCatalogue() {
    return kCatalogue;
}

const PresetLayout& GetPresetLayout(std::uint16_t index) {
    return kPresetLayouts[index < kPresetLayoutCount ? index : kPresetLayoutCount];
}

ResultCode VerifyCatalogue() {
    return VerifyCatalogue(kCatalogue);
}

ResultCode VerifyCatalogue(const SensorCatalogue& catalogue) {
    const auto& presets = catalogue.PresetLayouts;
    const bool presetsEnd = kPresetLayoutCount < presets.size() &&
                            IsEof(CatalogueEntry(presets[kPresetLayoutCount].block));
    const bool ok = presetsEnd && EndsAt(catalogue.SensorGroups, kSensorGroupCount) &&
                    EndsAt(catalogue.SensorTypes, kSensorTypeCount) &&
                    EndsAt(catalogue.SensorNames, kSensorNameCount) &&
                    EndsAt(catalogue.ModelCodes, kModelCodeCount) &&
                    EndsAt(catalogue.MeasurementSets, kMeasurementSetCount) &&
                    EndsAt(catalogue.MeasurementDefs, kMeasurementDefCount) &&
                    EndsAt(catalogue.QuantityNames, kQuantityNameCount) &&
                    EndsAt(catalogue.UnitNames, kUnitNameCount);
    return ok ? rc::kOk : rc::kLayoutRefused;
}

}  // namespace vs
