/*
 * Checks the built-in sensor catalogue from two sides: damaged copies must be refused, and the
 * untouched tables must read back as the literal rows given here. The damage tests copy the
 * catalogue into an EditedCatalogue, point one list at edited storage, then hand the copy to the
 * self-test and to ChannelLayout::Decode. The table tests parse the real entries with an
 * EntryReader, compare the fields and look the name indices up as text. The preset tests decode
 * whole blocks with a default-constructed ChannelLayout.
 */
#include "sensors/sensor_catalogue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "core/byte_order.h"
#include "layout_fixture.h"
#include "sensors/channel_layout.h"
#include "sensors/layout_entries.h"

namespace vs {
namespace {

using test::Bytes;

const SensorCatalogue& Catalogue() {
    return BuiltInCatalogue();
}

// --- Self-test ---

TEST(SensorCatalogue, ShippedCatalogueVerifies) {
    // The damage tests below lean on this result: a 28 after one edit tells something only if the
    // unedited catalogue gives 0.
    EXPECT_EQ(VerifyCatalogue(), 0u);
}

// The lists in the order the self-test checks them.
enum ListId { kPresets, kGroups, kTypes, kNames, kModels, kSets, kDefs, kQuantities, kUnits };

struct MovedTerminator {
    ListId list;
    int shift;  // -1: one real entry too few before "EOF"; +1: one too many
};

// Storage for the edited copies of a catalogue's lists.
struct EditedCatalogue {
    // Starts as a copy whose lists still view the built-in tables. After an edit, one list views a
    // vector below, so this object must outlive every use of the catalogue, and a copy of it would
    // still view the first object's vectors.
    SensorCatalogue catalogue = BuiltInCatalogue();
    std::vector<PresetLayout> presets;
    std::vector<CatalogueEntry> records;
    std::vector<std::string_view> names;
};

// `count` is the number of real entries, so list[count] is the terminator. With 7 presets, shift
// -1 gives 6 real entries and "EOF" at index 6, and +1 gives 7 real entries, a repeat of the first
// and "EOF" at index 8. In neither case is "EOF" at index 7. The returned span views `storage`,
// which must stay alive and unchanged.
template <typename Entry>
std::span<const Entry> Shift(std::span<const Entry> list, std::uint16_t count, int shift,
                             std::vector<Entry>& storage) {
    storage.assign(list.begin(), list.begin() + count);
    if (shift < 0) {
        storage.pop_back();
    } else {
        storage.push_back(storage.front());
    }
    storage.push_back(list[count]);  // the terminator, now one place off
    return storage;
}

// Call it once per EditedCatalogue: the record lists share one vector and the name lists another,
// so a second edit could overwrite the storage that the first list still views.
void MoveTerminator(EditedCatalogue& e, MovedTerminator m) {
    SensorCatalogue& c = e.catalogue;
    switch (m.list) {
        case kPresets:
            c.PresetLayouts = Shift(c.PresetLayouts, kPresetLayoutCount, m.shift, e.presets);
            break;
        case kGroups:
            c.SensorGroups = Shift(c.SensorGroups, kSensorGroupCount, m.shift, e.records);
            break;
        case kTypes:
            c.SensorTypes = Shift(c.SensorTypes, kSensorTypeCount, m.shift, e.records);
            break;
        case kNames:
            c.SensorNames = Shift(c.SensorNames, kSensorNameCount, m.shift, e.names);
            break;
        case kModels:
            c.ModelCodes = Shift(c.ModelCodes, kModelCodeCount, m.shift, e.names);
            break;
        case kSets:
            c.MeasurementSets = Shift(c.MeasurementSets, kMeasurementSetCount, m.shift, e.records);
            break;
        case kDefs:
            c.MeasurementDefs = Shift(c.MeasurementDefs, kMeasurementDefCount, m.shift, e.records);
            break;
        case kQuantities:
            c.QuantityNames = Shift(c.QuantityNames, kQuantityNameCount, m.shift, e.names);
            break;
        case kUnits:
            c.UnitNames = Shift(c.UnitNames, kUnitNameCount, m.shift, e.names);
            break;
    }
}

class MovedTerminatorCase : public ::testing::TestWithParam<std::tuple<int, int>> {};

// The parameter is the list number and the shift. The block comes from the built-in presets even
// when the preset list is the edited one, so the input is intact and the refusal comes from the
// catalogue alone.
TEST_P(MovedTerminatorCase, FailsSelfTestAndEveryDecode) {
    EditedCatalogue edited;
    MoveTerminator(edited, {static_cast<ListId>(std::get<0>(GetParam())), std::get<1>(GetParam())});
    EXPECT_EQ(VerifyCatalogue(edited.catalogue), 28u);

    const Bytes block = test::Block(GetPresetLayout(3).block);
    ChannelLayout layout(edited.catalogue);
    EXPECT_EQ(layout.Decode(block.data(), block.size(), test::PlainChannels(5), 2), 28u);
}

// Builds names such as "PresetsEarly" for (0, -1) and "UnitsLate" for (8, 1). kListNames is
// indexed by the ListId value, so it must keep the order of the enum. GoogleTest needs the names
// to be unique and free of spaces.
std::string MovedTerminatorName(const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
    static const char* const kListNames[] = {"Presets", "Groups", "Types",      "Names", "Models",
                                             "Sets",    "Defs",   "Quantities", "Units"};
    return std::string(kListNames[std::get<0>(info.param)]) +
           (std::get<1>(info.param) < 0 ? "Early" : "Late");
}

// Range leaves out its upper end, so 0 to 8 covers the nine ListId values, and two shifts each
// make 18 cases. A list added to the enum needs a higher bound here, a name above and a case in
// MoveTerminator.
INSTANTIATE_TEST_SUITE_P(EveryList, MovedTerminatorCase,
                         ::testing::Combine(::testing::Range(0, 9), ::testing::Values(-1, 1)),
                         MovedTerminatorName);

// --- Catalogue entries that break the reference rules ---

struct BrokenEntry {
    const char* name;
    // Only kGroups, kTypes, kSets and kDefs fit here; the test treats any other value as kDefs.
    ListId list;
    std::uint16_t index;
    Bytes bytes;
};

class BrokenEntryCase : public ::testing::TestWithParam<BrokenEntry> {};

TEST_P(BrokenEntryCase, MakesEveryDecodeFail) {
    const BrokenEntry& b = GetParam();
    EditedCatalogue edited;
    SensorCatalogue& c = edited.catalogue;
    // A reference to the catalogue's own span, so that assigning to `list` further down redirects
    // the catalogue itself and not a local copy.
    std::span<const CatalogueEntry>& list = b.list == kGroups  ? c.SensorGroups
                                            : b.list == kTypes ? c.SensorTypes
                                            : b.list == kSets  ? c.MeasurementSets
                                                               : c.MeasurementDefs;
    edited.records.assign(list.begin(), list.end());
    edited.records[b.index] = b.bytes;
    list = edited.records;
    // The entry was replaced in place and the terminator has not moved, so the self-test still
    // passes. This shows that the 28 below comes from reading the entry during the decode.
    ASSERT_EQ(VerifyCatalogue(c), 0u);

    const Bytes block = test::Block(GetPresetLayout(3).block);
    ChannelLayout layout(c);
    EXPECT_EQ(layout.Decode(block.data(), block.size(), test::PlainChannels(5), 2), 28u);
}

// A reference byte from 0x80 to 0xBF names catalogue entry (byte - 0x80), and one below 0x80 is
// local, which a catalogue entry may not use. So 0x90 is type 16 where the table ends at 15, and
// 0x94 is definition 20 where it ends at 19. "TypeParametersCutOff" announces 4 parameter bytes
// but holds one.
INSTANTIATE_TEST_SUITE_P(
    References, BrokenEntryCase,
    ::testing::Values(
        BrokenEntry{"TypeNameIsLocal", kTypes, 3, {0x03, 0x00, 0x83, 0x00}},
        BrokenEntry{"TypeModelCodeBeyondCount", kTypes, 3, {0x03, 0x83, 0x90, 0x00}},
        BrokenEntry{"TypeParametersCutOff", kTypes, 3, {0x03, 0x83, 0x83, 0x04, 0x00}},
        BrokenEntry{"GroupMemberIsLocal", kGroups, 1, {0x01, 0x04}},
        BrokenEntry{"GroupMemberBeyondCount", kGroups, 1, {0x01, 0x90}},
        BrokenEntry{"SetMemberBeyondCount", kSets, 0, {0x01, 0x94}},
        BrokenEntry{"DefQuantityBeyondCount", kDefs, 6, {0x01, 0x03, 0x8C, 0x84, 0x06, 0x00}},
        BrokenEntry{"DefUnitBeyondCount", kDefs, 6, {0x01, 0x03, 0x82, 0x89, 0x06, 0x00}},
        BrokenEntry{"DefUnitIsLocal", kDefs, 6, {0x01, 0x03, 0x82, 0x00, 0x06, 0x00}}),
    [](const auto& info) { return info.param.name; });

// --- The entries themselves, as the catalogue's tables give them ---

struct TypeRow {
    std::uint16_t index;
    std::uint16_t kind;
    std::string_view name;
    std::string_view modelCode;
    // In bytes: 4 holds one float, 12 holds three, and 13 adds a single byte after the three
    // floats.
    std::uint16_t paramLength;
    std::vector<float> floats;  // the big-endian floats at offsets 0, 4, 8
};

TEST(SensorCatalogue, SensorTypesReadAsTabled) {
    const std::vector<TypeRow> rows = {
        {0, 0x7FFF, "", "", 0, {}},
        {1, 1, "Temperature", "RQX4-N", 13, {10000.0f, 0.0f, 0.01f}},
        {2, 2, "Humidity", "VLD-310", 4, {0.099999994f}},
        {3, 3, "Light Intensity", "", 12, {0.0f, 750.0f, 1.0f}},
        {4, 4, "Voltage", "Lead-3.5-Twin", 12, {0.0f, 2.5f, 0.00099999993f}},
        {5, 5, "Onboard Battery", "", 12, {-587.0f, 527.0f, 1.0f}},
        {6, 6, "Added Resolution", "", 0, {}},
        {7, 8, "Humidity", "QMer4", 12, {130.0f, 1070.0f, 0.099999994f}},
        {8, 1, " -40 F to +212 F", "RQX4-NA", 13, {10000.0f, 0.0f, 0.01f}},
        {9, 1, " +32 F to +110 F", "RQX4-NB", 13, {12100.0f, 16528.924f, 0.01f}},
        {10, 10, "0-20 Amp AC", "LX-A", 12, {0.0f, 20.0f, 0.01f}},
        {11, 10, "0-50 Amp AC", "LX-B", 12, {0.0f, 50.0f, 0.01f}},
        {12, 10, "0-100 Amp AC", "LX-C", 12, {0.0f, 100.0f, 0.099999994f}},
        {13, 10, "0-200 Amp AC", "LX-D", 12, {0.0f, 200.0f, 0.099999994f}},
        {14, 10, "0-600 Amp AC", "LX-E", 12, {0.0f, 600.0f, 1.0f}},
        {15, 9, "4-20mA Input Cable", "LEAD-4-20mA", 12, {0.0f, 20.161299f, 0.01f}},
    };
    // One step below the nearest floats to 0.1, 0.001 and 20.1613, exactly as the logger
    // stores them.
    EXPECT_EQ(0.099999994f, std::nextafter(0.1f, 0.0f));
    EXPECT_EQ(0.00099999993f, std::nextafter(0.001f, 0.0f));
    EXPECT_EQ(20.161299f, std::nextafter(20.1613f, 0.0f));
    for (const TypeRow& row : rows) {
        SCOPED_TRACE(row.index);
        EntryReader reader(Catalogue().SensorTypes[row.index]);
        SensorType type;
        // CatalogueOnly sets the limit for each reference: it must be a catalogue one with a
        // number below the count. The indices can therefore be used on the name lists without a
        // further check.
        ASSERT_EQ(ReadSensorType(reader, CatalogueOnly(kSensorNameCount),
                                 CatalogueOnly(kModelCodeCount), type),
                  0u);
        // The reader must stop exactly at the end of the entry; leftover bytes would mean that a
        // length or a field was misread.
        EXPECT_EQ(reader.Position(), Catalogue().SensorTypes[row.index].size());
        EXPECT_EQ(type.kindCode, row.kind);
        EXPECT_EQ(Catalogue().SensorNames[type.nameIndex], row.name);
        EXPECT_EQ(Catalogue().ModelCodes[type.modelCodeIndex], row.modelCode);
        // Stops the test on a mismatch, because the loop below reads 4 bytes per expected float
        // and relies on this length to stay inside the parameters.
        ASSERT_EQ(type.paramLength, row.paramLength);
        for (std::size_t k = 0; k < row.floats.size(); ++k) {
            // Compared exactly, with no tolerance, so a table value one float step away fails.
            EXPECT_EQ(ReadF32BE(type.params + 4 * k), row.floats[k]) << "float " << k;
        }
        if (row.paramLength == 13) {
            EXPECT_EQ(type.params[12], 0) << "curve selector";
        }
    }
}

struct DefRow {
    std::uint16_t index;
    // Order counts, since the whole vector is compared: {1, 2} and {2, 1} would differ.
    std::vector<std::uint16_t> kinds;
    std::string_view quantity;
    std::string_view unit;
    std::uint16_t code;
    // In these rows a single byte goes with the unit: 0 for *C, 1 for *F and 2 for gm/M3. The
    // other rows have no parameters.
    Bytes params;
};

TEST(SensorCatalogue, MeasurementDefsReadAsTabled) {
    const std::vector<DefRow> rows = {
        {0, {0}, "", "", 0, {}},
        {1, {1}, "Temperature", "*F", 2, {1}},
        {2, {1}, "Temperature", "*C", 2, {0}},
        {3, {1, 2}, "RH", "%", 4, {}},
        {4, {1, 2}, "Dew Point", "*F", 5, {1}},
        {5, {1, 2}, "Dew Point", "*C", 5, {0}},
        {6, {3}, "Intensity", "Lumens", 6, {}},
        {7, {4}, "Voltage", "V", 6, {}},
        {8, {5}, "Battery", "%", 6, {}},
        {9, {2}, "Uncomp RH", "%", 3, {}},
        {10, {1, 2}, "Abs Humidity", "gm/M3", 5, {2}},
        {11, {1, 6}, "High-Res Temp", "*F", 9, {1}},
        {12, {1, 6}, "High-Res Temp", "*C", 9, {0}},
        {13, {7}, "Raw AtoD", "", 10, {}},
        {14, {8}, "RH", "%", 10, {}},
        {15, {9}, "Current", "mA", 6, {}},
        {16, {10}, "Current", "Amps", 6, {}},
        {17, {1, 8}, "Dew Point", "*F", 12, {1}},
        {18, {1, 8}, "Dew Point", "*C", 12, {0}},
        {19, {1, 8}, "Abs Humidity", "gm/M3", 12, {2}},
    };
    for (const DefRow& row : rows) {
        SCOPED_TRACE(row.index);
        EntryReader reader(Catalogue().MeasurementDefs[row.index]);
        MeasurementDef def;
        ASSERT_EQ(ReadMeasurementDef(reader, CatalogueOnly(kQuantityNameCount),
                                     CatalogueOnly(kUnitNameCount), def),
                  0u);
        EXPECT_EQ(reader.Position(), Catalogue().MeasurementDefs[row.index].size());
        EXPECT_EQ(def.inputKinds, row.kinds);
        EXPECT_EQ(Catalogue().QuantityNames[def.quantityIndex], row.quantity);
        EXPECT_EQ(Catalogue().UnitNames[def.unitIndex], row.unit);
        EXPECT_EQ(def.conversionCode, row.code);
        EXPECT_EQ(Bytes(def.params, def.params + def.paramLength), row.params);
    }
}

TEST(SensorCatalogue, GroupsAndSets) {
    // Indexed by group number, so a new group needs a row here before the loop reaches it. Member
    // order is checked too: type 4 comes first in group 1.
    const std::vector<std::vector<std::uint16_t>> groups = {{0},
                                                            {4, 1, 8, 9, 10, 11, 12, 13, 14, 15}};
    for (std::uint16_t g = 0; g < kSensorGroupCount; ++g) {
        EntryReader reader(Catalogue().SensorGroups[g]);
        SensorGroup group;
        ASSERT_EQ(ReadSensorGroup(reader, CatalogueOnly(kSensorTypeCount), group), 0u);
        EXPECT_EQ(group.members, groups[g]);
    }
    for (std::uint16_t s = 0; s < kMeasurementSetCount; ++s) {
        EntryReader reader(Catalogue().MeasurementSets[s]);
        MeasurementSet set;
        ASSERT_EQ(ReadMeasurementSet(reader, CatalogueOnly(kMeasurementDefCount), set), 0u);
        // A set that gains members needs an expected list here, as the groups have.
        EXPECT_TRUE(set.members.empty());
    }
}

// --- Preset layouts ---

TEST(SensorCatalogue, EveryPresetDecodesOnItsChannels) {
    // In preset order, one label for each number below kPresetLayoutCount.
    const std::string_view labels[] = {"Bench Test File 1",        "Bench Test File 2",
                                       "Battery for Tovik Porvex", "R41 Velo Temp/Temp",
                                       "R41 Velo Temp/RH",         "R41 Velo Temp/OnBoard RH",
                                       "Full Macro Sensor List"};
    for (std::uint16_t p = 0; p < kPresetLayoutCount; ++p) {
        const PresetLayout& preset = GetPresetLayout(p);
        SCOPED_TRACE(preset.label);
        EXPECT_EQ(preset.label, labels[p]);
        // The first flag byte is the channel count N and the rest are rows of N. With N = 5 and
        // two rows the size is 11, and (11 - 1) % 5 is 0.
        const std::uint16_t channels = preset.channelFlags[0];
        EXPECT_EQ((preset.channelFlags.size() - 1) % channels, 0u) << "rows of N flag bytes";
        const Bytes block = test::Block(preset.block);
        ChannelLayout layout;
        ASSERT_EQ(layout.Decode(block.data(), block.size(), test::PlainChannels(channels), 2), 0u);
        // A preset block carries no padding, so the decoder must use all of it.
        EXPECT_EQ(layout.BytesConsumed(), block.size());
        EXPECT_EQ(layout.ChannelCount(), channels);
        EXPECT_GT(layout.MeasurementCount(), 0);
    }
}

// 7 is the first number after the last preset and 0xFFFF the largest possible one. Both must give
// the "EOF" entry instead of indexing past the list, and its block must not decode.
TEST(SensorCatalogue, NumbersPastThePresetsGiveTheTerminator) {
    for (const std::uint16_t index : {std::uint16_t{7}, std::uint16_t{0xFFFF}}) {
        const PresetLayout& end = GetPresetLayout(index);
        EXPECT_EQ(end.label, "EOF");
        const Bytes block = test::Block(end.block);
        ChannelLayout layout;
        EXPECT_NE(layout.Decode(block.data(), block.size(), test::PlainChannels(5), 2), 0u);
    }
}

}  // namespace
}  // namespace vs
