/*
 * Decodes layout blocks, the bytes that name the sensor of each channel and the measurements to
 * derive, and checks what ChannelLayout builds from them. Decode takes the block, its size, a
 * channel description and a required version; the channels and measurements are then read back
 * from the same object. Parameterised tables hold accepted blocks, grouped channels and refused
 * blocks, while separate tests look at names, parameter bytes, the end of the block and the state
 * after a failure. Local names and parameter bytes point into the block, so the block has to
 * outlive the layout that read it.
 */
#include "sensors/channel_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout_fixture.h"

namespace vs {
namespace {

using test::Bytes;
using test::Concat;
using test::PlainChannels;
using test::Text;
using test::WithDisabled;
using test::WithGrouped;

// The parameter bytes of a few catalogue sensors, for building local sensor types.
const Bytes kBatteryParams = {0xC4, 0x12, 0xC0, 0x00, 0x44, 0x03,
                              0xC0, 0x00, 0x3F, 0x80, 0x00, 0x00};
// Twelve bytes, used both inside a local sensor type and, through the 0x0C length byte in front of
// them, as a check on where the following text begins.
const Bytes kCubicHumidityParams = {0x43, 0x02, 0x00, 0x00, 0x44, 0x85,
                                    0xC0, 0x00, 0x3D, 0xCC, 0xCC, 0xCC};
// Thirteen bytes, the part that a temperature input adds to the parameters of a measurement; the
// expected lengths 14 and 26 below start from this 13.
const Bytes kThermistorParams = {0x46, 0x1C, 0x40, 0x00, 0x00, 0x00, 0x00,
                                 0x00, 0x3C, 0x23, 0xD7, 0x0A, 0x00};

// Three leading bytes, then one sensor reference for each of five channels, which makes the 8
// bytes the decoder is expected to consume. In a reference the bit 0x80 marks a catalogue entry,
// so 0x86 is catalogue type 6, while 0x02 would be local type 2.
const Bytes kExampleBlock = {0x02, 0x00, 0x81, 0x81, 0x86, 0x81, 0x86, 0x85};

// One expected measurement: which definition matched, and the channels that feed it in the order
// of the definition's inputs.
struct Expected {
    // Catalogue definitions take 0 to 19, so the first local definition of a block is reported as
    // 20.
    std::uint16_t definition;
    std::vector<std::uint16_t> inputs;
};

// One accepted block together with what has to come out of it. The measurements are listed in the
// order in which the decoder builds them, and an empty list is a valid outcome.
struct DecodeCase {
    const char* name;
    Bytes block;
    ChannelDescription channels;
    // Bytes read from the block, local types and names included. It pins the position after the
    // last item, so a misread length shows up here even where the measurements happen to agree.
    std::uint16_t consumed;
    std::vector<Expected> measurements;
};

class DecodeSuccess : public ::testing::TestWithParam<DecodeCase> {};

// Compares the decoded measurements with the row one by one, and then checks rules that hold for
// each of them: the counts agree with the lists, the parameters reach the minimum length and a
// conversion function is set.
TEST_P(DecodeSuccess, YieldsMeasurementsInOrder) {
    const DecodeCase& c = GetParam();
    ChannelLayout layout;
    // Zero is success. The last argument is the required version, which these blocks satisfy with
    // 2.
    ASSERT_EQ(layout.Decode(c.block.data(), c.block.size(), c.channels, 2), 0u);
    EXPECT_EQ(layout.BytesConsumed(), c.consumed);
    // A wrong count ends the test here, because the loop below uses the expected count to index
    // the decoded measurements.
    ASSERT_EQ(layout.MeasurementCount(), c.measurements.size());
    for (std::size_t i = 0; i < c.measurements.size(); ++i) {
        SCOPED_TRACE(i);
        const Measurement& m = layout.GetMeasurement(i);
        EXPECT_EQ(m.definitionIndex, c.measurements[i].definition);
        EXPECT_EQ(m.inputChannels, c.measurements[i].inputs);
        EXPECT_EQ(m.inputCount, m.inputChannels.size());
        EXPECT_EQ(m.params.size(), m.paramLength);
        // More bytes than the conversion needs are acceptable and fewer are not; the refused row
        // TooFewParameterBytes covers the other side.
        EXPECT_GE(m.paramLength, m.minParamLength);
        EXPECT_NE(m.conversion, nullptr);
    }
}

// Rows follow the order of the walk: channels ascending, and at each channel the matching
// definitions ascending, so channel 0 gives 1, 2, 11 and 12 before channel 2 starts. Further
// inputs are looked for on later channels. Channels of other kinds are passed over, as when
// definition 17 takes {0, 2} in the preset, but a channel of the starting kind ends the search.
// Byte counts add up by hand: LocalNamesAndDefinition is 4 + 4 + 12 + 6 + 5 + 6 + 6 + 2 = 45, with
// each text one byte longer than its letters for the terminator.
INSTANTIATE_TEST_SUITE_P(
    Blocks, DecodeSuccess,
    ::testing::Values(
        // Definition 3 (kinds 1, 2) never matches: the walk meets the next kind-1 channel first.
        DecodeCase{"ExampleNineMeasurements",
                   kExampleBlock,
                   PlainChannels(5),
                   8,
                   {{1, {0}},
                    {2, {0}},
                    {11, {0, 1}},
                    {12, {0, 1}},
                    {1, {2}},
                    {2, {2}},
                    {11, {2, 3}},
                    {12, {2, 3}},
                    {8, {4}}}},
        // Definition 11 at channel 0 loses its kind-6 input and is stopped by channel 2.
        DecodeCase{"ExampleChannelOneDisabled",
                   kExampleBlock,
                   WithDisabled(PlainChannels(5), {1}),
                   8,
                   {{1, {0}}, {2, {0}}, {1, {2}}, {2, {2}}, {11, {2, 3}}, {12, {2, 3}}, {8, {4}}}},
        DecodeCase{"DisabledChannelStartsNothing",
                   kExampleBlock,
                   WithDisabled(PlainChannels(5), {0, 2, 4}),
                   8,
                   {}},
        DecodeCase{
            "CatalogueSetZeroSelectsNothing", {0x02, 0x00, 0x80, 0x81}, PlainChannels(1), 4, {}},
        DecodeCase{"LocalSetWithDefinitionEight",
                   {0x01, 0x00, 0x00, 0x85, 0x01, 0x88},
                   PlainChannels(1),
                   6,
                   {{8, {0}}}},
        DecodeCase{"OnBoardRhPreset",
                   Bytes(GetPresetLayout(5).block.begin(), GetPresetLayout(5).block.end()),
                   PlainChannels(5),
                   24,
                   {{1, {0}},
                    {2, {0}},
                    {11, {0, 1}},
                    {12, {0, 1}},
                    {17, {0, 2}},
                    {18, {0, 2}},
                    {19, {0, 2}},
                    {14, {2}},
                    {1, {3}},
                    {2, {3}},
                    {8, {4}}}},
        // Channel entry 02 names local type 2, so local types 0 and 1 are present and read too.
        DecodeCase{"LocalReferencesSkipNumbers",
                   Concat({{0x02, 0x00, 0x81, 0x02},
                           {0x0B, 0x80, 0x80, 0x00},
                           {0x0C, 0x80, 0x80, 0x00},
                           {0x05, 0x85, 0x85, 0x0C},
                           kBatteryParams}),
                   PlainChannels(1),
                   28,
                   {{8, {0}}}},
        // A grouped channel on a local group whose member is a local sensor type, reported by
        // the logger as local reference 0.
        DecodeCase{"LocalGroupWithLocalMember",
                   Concat({{0x02, 0x00, 0x81, 0x00},
                           {0x02, 0x81, 0x00},
                           {0x05, 0x80, 0x80, 0x0C},
                           kBatteryParams}),
                   WithGrouped(PlainChannels(1), 0, 0x00),
                   23,
                   {{8, {0}}}},
        // A kind-7 local sensor with its own name and model code feeds catalogue definition 13
        // and a local definition with its own quantity and unit names.
        DecodeCase{"LocalNamesAndDefinition",
                   Concat({{0x02, 0x01, 0x81, 0x00},
                           {0x07, 0x00, 0x00, 0x0C},
                           kCubicHumidityParams,
                           Text("Probe"),
                           Text("PX-1"),
                           {0x01, 0x07, 0x00, 0x00, 0x0B, 0x00},
                           Text("Count"),
                           Text("n")}),
                   PlainChannels(1),
                   45,
                   {{13, {0}}, {20, {0}}}},
        // A local definition without inputs has no first kind and matches no channel.
        DecodeCase{"LocalDefinitionWithoutInputs",
                   {0x02, 0x01, 0x81, 0x81, 0x00, 0x80, 0x80, 0x0B, 0x00},
                   PlainChannels(1),
                   9,
                   {{1, {0}}, {2, {0}}}},
        DecodeCase{"NoChannels", {0x02, 0x00, 0x81}, PlainChannels(0), 3, {}}),
    [](const auto& info) { return info.param.name; });

// Reads the example block once more for names and parameter bytes. The indexes follow the first
// row of the table above: 0 is definition 1 at channel 0, 2 is definition 11 and 8 is definition 8
// at channel 4.
TEST(ChannelLayout, MeasurementCarriesNamesAndParameterBytes) {
    ChannelLayout layout;
    ASSERT_EQ(layout.Decode(kExampleBlock.data(), kExampleBlock.size(), PlainChannels(5), 2), 0u);
    const Measurement& fahrenheit = layout.GetMeasurement(0);
    EXPECT_EQ(fahrenheit.quantity, "Temperature");
    EXPECT_EQ(fahrenheit.unit, "*F");
    // A measurement's parameters are those of its input sensors followed by the definition's own
    // bytes: here 13 from the thermistor and a single 0x01.
    EXPECT_EQ(fahrenheit.params, Concat({kThermistorParams, {0x01}}));

    // Sensor type 6 has no parameters: the high-resolution definition gets 13 + 1 bytes.
    const Measurement& highRes = layout.GetMeasurement(2);
    EXPECT_EQ(highRes.quantity, "High-Res Temp");
    EXPECT_EQ(highRes.paramLength, 14);
    EXPECT_EQ(highRes.minParamLength, 14);
    // The conversion takes two readings, matching the two channels {0, 1} of this measurement.
    EXPECT_EQ(highRes.conversionInputCount, 2);

    const Measurement& battery = layout.GetMeasurement(8);
    EXPECT_EQ(battery.quantity, "Battery");
    EXPECT_EQ(battery.unit, "%");
    // The battery definition adds no bytes of its own, so the sensor's 12 bytes come through
    // unchanged.
    EXPECT_EQ(battery.params, kBatteryParams);
    EXPECT_EQ(layout.Channel(4).sensor->name, "Onboard Battery");
}

// Checks that a sensor type described inside the block is used like a catalogue one, up to feeding
// a measurement that combines it with a catalogue thermistor.
TEST(ChannelLayout, OnBoardRhLocalSensorFeedsDewPoint) {
    // The copy gives the test one buffer whose address it knows, so that the parameter pointer can
    // be compared with a position in it.
    const Bytes block(GetPresetLayout(5).block.begin(), GetPresetLayout(5).block.end());
    ChannelLayout layout;
    ASSERT_EQ(layout.Decode(block.data(), block.size(), PlainChannels(5), 2), 0u);
    const LayoutChannel& rh = layout.Channel(2);
    // Catalogue types take the numbers 0 to 15, and local type 0 follows as 16.
    EXPECT_EQ(rh.sensorIndex, 16);
    EXPECT_EQ(rh.sensor->kindCode, 8);
    EXPECT_EQ(rh.sensor->name, "Humidity");
    EXPECT_EQ(rh.sensor->modelCode, "QMer4");
    // Local parameter bytes are referred to in place.
    EXPECT_EQ(rh.sensor->params, block.data() + 12);

    // Index 4 follows definitions 1, 2, 11 and 12 at channel 0. Its inputs are channels 0 and 2.
    const Measurement& dewPoint = layout.GetMeasurement(4);
    ASSERT_EQ(dewPoint.definitionIndex, 17);
    // 13 thermistor bytes, 12 from the local humidity sensor and 1 from the definition.
    EXPECT_EQ(dewPoint.paramLength, 26);
    // Unlike the sensor's own pointer, these bytes are joined from separate places. Their order is
    // that of the inputs, temperature before humidity, with the definition's byte last.
    EXPECT_EQ(dewPoint.params,
              Concat({kThermistorParams, Bytes(block.begin() + 12, block.end()), {0x01}}));
}

// Names spelled out in the block are returned as views and not as copies, so they stay valid only
// as long as the block does.
TEST(ChannelLayout, LocalNamesAreViewsIntoTheBlock) {
    const Bytes block = Concat({{0x02, 0x01, 0x81, 0x00},
                                {0x07, 0x00, 0x00, 0x0C},
                                kCubicHumidityParams,
                                Text("Probe"),
                                Text("PX-1"),
                                {0x01, 0x07, 0x00, 0x00, 0x0B, 0x00},
                                Text("Count"),
                                Text("n")});
    ChannelLayout layout;
    ASSERT_EQ(layout.Decode(block.data(), block.size(), PlainChannels(1), 2), 0u);
    // The end is compared with a strict less-than because the terminating zero of a name also lies
    // inside the block but outside the view. The unit "n" is the last text: it sits at offset 43
    // of 45, ends at 44 and leaves the final byte to its terminator.
    const auto inBlock = [&](std::string_view s) {
        return reinterpret_cast<const std::uint8_t*>(s.data()) >= block.data() &&
               reinterpret_cast<const std::uint8_t*>(s.data()) + s.size() <
                   block.data() + block.size();
    };
    EXPECT_EQ(layout.Channel(0).sensor->name, "Probe");
    EXPECT_EQ(layout.Channel(0).sensor->modelCode, "PX-1");
    EXPECT_TRUE(inBlock(layout.Channel(0).sensor->name));
    // Index 0 is catalogue definition 13 with a catalogue name; index 1 is the local definition,
    // which brings its quantity and unit from the block.
    EXPECT_EQ(layout.GetMeasurement(0).quantity, "Raw AtoD");
    EXPECT_EQ(layout.GetMeasurement(1).quantity, "Count");
    EXPECT_EQ(layout.GetMeasurement(1).unit, "n");
    EXPECT_TRUE(inBlock(layout.GetMeasurement(1).unit));
}

// --- Grouped channels: the logger's sensor identifier picks a member of group 1 ---

struct GroupedCase {
    const char* name;
    // Either a one-byte reference such as 0x8A or a two-byte word such as 0xC00A; both of these
    // name catalogue type 10.
    std::uint16_t identifier;
    // The type the channel ends up with once the identifier has been looked up in the group.
    std::uint16_t sensorIndex;
    std::string_view quantity;  // of the first measurement
    std::string_view unit;
};

class GroupedChannel : public ::testing::TestWithParam<GroupedCase> {};

// The block names group 1 and the channel description supplies the identifier, so the same four
// bytes give a different sensor in different rows. An identifier that names no member is not an
// error: the first member of the group is used.
TEST_P(GroupedChannel, CarriesTheReportedMemberOrTheFirst) {
    const GroupedCase& c = GetParam();
    // The last 0x81 is read as catalogue group 1 and not as catalogue type 1, because the channel
    // is marked as grouped.
    const Bytes block = {0x02, 0x00, 0x81, 0x81};
    ChannelLayout layout;
    ASSERT_EQ(layout.Decode(block.data(), block.size(),
                            WithGrouped(PlainChannels(1), 0, c.identifier), 2),
              0u);
    // The reference keeps the group number from the block; the member that was picked appears in
    // sensorIndex.
    EXPECT_EQ(layout.Channel(0).reference, 1);
    EXPECT_EQ(layout.Channel(0).sensorIndex, c.sensorIndex);
    // Ends the test before measurement 0 is read from an empty list.
    ASSERT_GT(layout.MeasurementCount(), 0);
    EXPECT_EQ(layout.GetMeasurement(0).quantity, c.quantity);
    EXPECT_EQ(layout.GetMeasurement(0).unit, c.unit);
}

// 0x8A is 0x80 plus 10 and so names catalogue type 10; 0x8A00 carries the same byte in its high
// half and gives the same result. 0x82 is well formed but type 2 is not in the group, so the
// channel falls back to type 4, the first member.
INSTANTIATE_TEST_SUITE_P(
    Identifiers, GroupedChannel,
    ::testing::Values(GroupedCase{"CurrentClamp8A", 0x8A, 10, "Current", "Amps"},
                      GroupedCase{"Temperature81", 0x81, 1, "Temperature", "*F"},
                      GroupedCase{"NonMember82FallsBackToVoltage", 0x82, 4, "Voltage", "V"},
                      GroupedCase{"TwoByteCatalogueWord", 0xC00A, 10, "Current", "Amps"},
                      GroupedCase{"WordWithOneByteHighPart", 0x8A00, 10, "Current", "Amps"},
                      GroupedCase{"LocalTypeNotInGroup", 0x0005, 4, "Voltage", "V"},
                      // A lone C0..FF byte is an incomplete reference and names no member.
                      GroupedCase{"IncompleteC0", 0xC0, 4, "Voltage", "V"},
                      GroupedCase{"IncompleteFF", 0xFF, 4, "Voltage", "V"}),
    [](const auto& info) { return info.param.name; });

// --- Refused blocks ---

struct FailureCase {
    const char* name;
    Bytes block;
    ChannelDescription channels;
    // 28 for a block whose content does not fit, 29 for a version that is not supported.
    ResultCode result;
    // Rows leave this at the accepted version 2, except the one that tests the required version
    // itself.
    std::uint16_t requiredVersion = 2;
};

class DecodeFailure : public ::testing::TestWithParam<FailureCase> {};

// Checks the result code alone; what the layout still holds after a refusal is tested separately
// below.
TEST_P(DecodeFailure, IsRefused) {
    const FailureCase& c = GetParam();
    ChannelLayout layout;
    EXPECT_EQ(layout.Decode(c.block.data(), c.block.size(), c.channels, c.requiredVersion),
              c.result);
}

const ChannelDescription kOne = PlainChannels(1);
// With the grouped mark, the channel's byte is looked up as a group, so 0x80 and 0x82 are refused
// here as group numbers.
const ChannelDescription kOneGrouped = WithGrouped(PlainChannels(1), 0, 0x81);

// Most rows spoil one item of an otherwise readable block. Numbers are taken just past the end
// where there is one: type 16 follows 0 to 15 and definition 20 follows 0 to 19. In
// InputCountDiffersFromConversion the local definition has two inputs while conversion 6 takes one
// reading. In ParametersPastTheBlock the length byte 0x0C asks for 12 bytes where 2 are left.
// EmptyBlock passes a size of 0, where the data pointer may be null.
INSTANTIATE_TEST_SUITE_P(
    Blocks, DecodeFailure,
    ::testing::Values(
        FailureCase{"BlockVersion3", {0x03, 0x00, 0x81, 0x81}, kOne, 29},
        FailureCase{"RequiredVersion3", {0x02, 0x00, 0x81, 0x81}, kOne, 29, 3},
        FailureCase{"EmptyBlock", {}, kOne, 28},
        FailureCase{"SetSelectorCatalogue2", {0x02, 0x00, 0x82, 0x81}, kOne, 28},
        FailureCase{"SetSelectorLocal1", {0x02, 0x00, 0x01, 0x81}, kOne, 28},
        FailureCase{"ChannelNamesType0", {0x02, 0x00, 0x81, 0x80}, kOne, 28},
        FailureCase{"ChannelNamesType16", {0x02, 0x00, 0x81, 0x90}, kOne, 28},
        FailureCase{"GroupedNamesGroup0", {0x02, 0x00, 0x81, 0x80}, kOneGrouped, 28},
        FailureCase{"GroupedNamesGroup2", {0x02, 0x00, 0x81, 0x82}, kOneGrouped, 28},
        FailureCase{"GroupedOnEmptyLocalGroup", {0x02, 0x00, 0x81, 0x00, 0x00}, kOneGrouped, 28},
        FailureCase{
            "LocalGroupMemberType16", {0x02, 0x00, 0x81, 0x00, 0x01, 0x90}, kOneGrouped, 28},
        FailureCase{"LocalTypeName16", {0x02, 0x00, 0x81, 0x00, 0x05, 0x90, 0x80, 0x00}, kOne, 28},
        FailureCase{
            "LocalTypeModelCode16", {0x02, 0x00, 0x81, 0x00, 0x05, 0x80, 0x90, 0x00}, kOne, 28},
        FailureCase{"LocalSetMemberDef20", {0x01, 0x00, 0x00, 0x85, 0x01, 0x94}, kOne, 28},
        FailureCase{"LocalSetMemberPastLocalDefs", {0x01, 0x00, 0x00, 0x85, 0x01, 0x00}, kOne, 28},
        FailureCase{"LocalDefQuantity12",
                    {0x02, 0x01, 0x81, 0x81, 0x01, 0x01, 0x8C, 0x81, 0x02, 0x01, 0x00},
                    kOne,
                    28},
        FailureCase{"LocalDefUnit9",
                    {0x02, 0x01, 0x81, 0x81, 0x01, 0x01, 0x81, 0x89, 0x02, 0x01, 0x00},
                    kOne,
                    28},
        // Definition 0 (kind 0) matches and its conversion code 0 is not accepted.
        FailureCase{"LocalTypeOfKind0", {0x02, 0x00, 0x81, 0x00, 0x00, 0x80, 0x80, 0x00}, kOne, 28},
        FailureCase{"UnknownConversionCode",
                    {0x02, 0x01, 0x81, 0x81, 0x01, 0x01, 0x81, 0x81, 0x07, 0x00},
                    kOne,
                    28},
        FailureCase{"InputCountDiffersFromConversion",
                    {0x02, 0x01, 0x81, 0x81, 0x81, 0x02, 0x01, 0x01, 0x84, 0x85, 0x06, 0x00},
                    PlainChannels(2),
                    28},
        // Definition 3 needs 17 bytes and gets 13 + 3.
        FailureCase{"TooFewParameterBytes",
                    {0x02, 0x00, 0x81, 0x81, 0x00, 0x02, 0x80, 0x80, 0x03, 0x00, 0x00, 0x00},
                    PlainChannels(2),
                    28},
        FailureCase{"UnterminatedLocalName",
                    {0x02, 0x00, 0x81, 0x00, 0x05, 0x00, 0x80, 0x00, 'A', 'B'},
                    kOne,
                    28},
        FailureCase{"ParametersPastTheBlock",
                    {0x02, 0x00, 0x81, 0x00, 0x05, 0x80, 0x80, 0x0C, 0x00, 0x00},
                    kOne,
                    28}),
    [](const auto& info) { return info.param.name; });

// A description holds at most kMaxChannels channels; a count beyond that is refused.
TEST(ChannelLayout, RefusesAChannelCountBeyondTheDescription) {
    // The description is filled to its 16 channels first, so that the count set next is the one
    // thing out of range.
    ChannelDescription d = PlainChannels(16);
    d.channelCount = 17;
    // Twenty bytes are 3 leading ones and 17 references, long enough for the claimed count, so the
    // refusal does not come from a short block.
    const Bytes block(20, 0x81);
    ChannelLayout layout;
    EXPECT_EQ(layout.Decode(block.data(), block.size(), d, 2), 28u);
}

// Measurements are stored as they are built and a later refusal does not take them back. A caller
// has to go by the result code and not by the count, and Release empties the layout.
TEST(ChannelLayout, FailedDecodeKeepsTheMeasurementsBuilt) {
    // Definitions 1 and 2 build at channel 0 before definition 3 is refused.
    const Bytes block = {0x02, 0x00, 0x81, 0x81, 0x00, 0x02, 0x80, 0x80, 0x03, 0x00, 0x00, 0x00};
    ChannelLayout layout;
    ASSERT_EQ(layout.Decode(block.data(), block.size(), PlainChannels(2), 2), 28u);
    // Definition 3 gets 13 + 3 = 16 bytes where it needs 17, by which time definitions 1 and 2 are
    // already stored.
    ASSERT_EQ(layout.MeasurementCount(), 2);
    EXPECT_EQ(layout.GetMeasurement(1).definitionIndex, 2);
    layout.Release();
    EXPECT_EQ(layout.MeasurementCount(), 0);
    EXPECT_EQ(layout.ChannelCount(), 0);
}

// --- The block area bound ---

// A block whose local sensor type carries `paramLength` bytes: 8 + paramLength bytes long.
Bytes BlockOfLength(std::size_t length) {
    // The 8 fixed bytes are 3 leading ones, 1 channel reference and the 4 that open the local
    // type. The last of them holds the parameter length, one byte wide, so length has to lie
    // between 8 and 263; 131 gives 123.
    Bytes block = {0x02, 0x00, 0x81, 0x00, 0x0B, 0x80, 0x80, static_cast<std::uint8_t>(length - 8)};
    // Fills the parameters with a constant; the length tests do not depend on their values.
    block.resize(length, 0x55);
    return block;
}

// The same block is read once in full and once a byte short, so the limit is tested from both
// sides: 8 + 123 = 131 fits, and in 130 bytes the parameters run one past the end.
TEST(ChannelLayout, ReadsUpToTheLastByteOfTheAreaButNotBeyond) {
    const Bytes block = BlockOfLength(131);
    ChannelLayout whole;
    ASSERT_EQ(whole.Decode(block.data(), 131, PlainChannels(1), 2), 0u);
    EXPECT_EQ(whole.BytesConsumed(), 131);

    const Bytes shorter(block.begin(), block.end() - 1);  // exact size, so overreads show
    ChannelLayout cut;
    EXPECT_EQ(cut.Decode(shorter.data(), shorter.size(), PlainChannels(1), 2), 28u);
}

// A layout may lie in an area larger than itself. The decoder stops after the 24 bytes it needs
// and leaves the other 107 unread, so their value has no effect on the result.
TEST(ChannelLayout, PresetInTheHeaderAreaIgnoresTheRest) {
    Bytes area(GetPresetLayout(5).block.begin(), GetPresetLayout(5).block.end());
    area.resize(131, 0xEE);
    ChannelLayout layout;
    ASSERT_EQ(layout.Decode(area.data(), area.size(), PlainChannels(5), 2), 0u);
    EXPECT_EQ(layout.BytesConsumed(), 24);
    // The same number of measurements as in the OnBoardRhPreset row, where the block has its exact
    // size.
    EXPECT_EQ(layout.MeasurementCount(), 11);
}

// Tries each proper prefix of each preset, from no bytes up to one byte less than the whole, so a
// cut can fall in the leading bytes, the references or a local type.
TEST(ChannelLayout, EveryCutShortPresetIsRefused) {
    for (std::uint16_t p = 0; p < kPresetLayoutCount; ++p) {
        const PresetLayout& preset = GetPresetLayout(p);
        for (std::size_t length = 0; length < preset.block.size(); ++length) {
            SCOPED_TRACE(std::string(preset.label) + " cut to " + std::to_string(length));
            // A copy of exactly the cut length, so that a memory checker can notice a read past
            // the end; a pointer into the full preset would hide it.
            const Bytes cut(preset.block.begin(), preset.block.begin() + length);
            ChannelLayout layout;
            // The first entry of channelFlags is passed as the number of channels.
            EXPECT_EQ(
                layout.Decode(cut.data(), cut.size(), PlainChannels(preset.channelFlags[0]), 2),
                28u);
        }
    }
}

}  // namespace
}  // namespace vs
