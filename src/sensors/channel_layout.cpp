// Decoding a layout block. The block names catalogue entries by number and appends entries of
// its own in the catalogue's record formats; how many local entries a list has is never
// stored, it follows from the highest local reference met in the earlier parts:
//
//   version, local definition count, set selector, one entry per channel,
//   local groups, local sensor types, local sensor names, local model codes,
//   the local set (only if the selector is local), local definitions,
//   local quantity names, local unit names.
//
// Local entry v of a list is numbered after the catalogue's entries of that list. Every list
// array is created at its final size before it is filled, so the links made afterwards stay
// valid for the life of the layout.
#include "sensors/channel_layout.h"

#include <algorithm>

namespace vs {

struct ChannelLayout::Tables {
    std::uint16_t localGroups = 0;
    std::uint16_t localTypes = 0;
    std::uint16_t localNames = 0;
    std::uint16_t localModelCodes = 0;
    std::uint16_t localSets = 0;
    std::uint16_t localDefs = 0;
    std::uint16_t localQuantities = 0;
    std::uint16_t localUnits = 0;

    std::vector<SensorGroup> sensorGroups;
    std::vector<SensorType> sensorTypes;
    std::vector<std::string_view> sensorNames;
    std::vector<std::string_view> modelCodes;
    std::vector<MeasurementSet> measurementSets;
    std::vector<MeasurementDef> measurementDefs;
    std::vector<std::string_view> quantityNames;
    std::vector<std::string_view> unitNames;
};

namespace {

// Sensor index of a grouped channel whose reported identifier names no sensor type; it equals
// no group member, so the channel falls back to the group's first member.
constexpr std::uint16_t kNoSensor = 0xFFFF;

// The logger reports a grouped channel's sensor as a reference value in a 16-bit word: one
// byte below 0x100, else two bytes high first. A lone byte C0..FF is the start of a two-byte
// catalogue reference whose second byte the logger never sent; it names no sensor type.
std::uint16_t IdentifiedSensor(std::uint16_t identifier) {
    const std::uint8_t word[2] = {static_cast<std::uint8_t>(identifier >> 8),
                                  static_cast<std::uint8_t>(identifier)};
    const std::span<const std::uint8_t> bytes = identifier < 0x100
                                                    ? std::span<const std::uint8_t>(word + 1, 1)
                                                    : std::span<const std::uint8_t>(word, 2);
    std::uint16_t position = 0;
    Reference reference;
    if (ReadReference(bytes, position, reference) != rc::kOk) {
        return kNoSensor;
    }
    return reference.catalogue ? reference.number
                               : static_cast<std::uint16_t>(kSensorTypeCount + reference.number);
}

ResultCode ReadStrings(EntryReader& reader, std::span<const std::string_view> catalogue,
                       std::uint16_t catalogueCount, std::uint16_t localCount,
                       std::vector<std::string_view>& list) {
    list.assign(catalogue.begin(), catalogue.begin() + catalogueCount);
    list.resize(catalogueCount + localCount);
    for (std::uint16_t v = 0; v < localCount; ++v) {
        if (const ResultCode result = reader.String(list[catalogueCount + v])) {
            return result;
        }
    }
    return rc::kOk;
}

}  // namespace

ChannelLayout::ChannelLayout() : ChannelLayout(BuiltInCatalogue()) {}

ChannelLayout::ChannelLayout(const SensorCatalogue& catalogue) : catalogue_(&catalogue) {}

ChannelLayout::~ChannelLayout() = default;

ResultCode ChannelLayout::Decode(const std::uint8_t* block, std::size_t length,
                                 const ChannelDescription& description,
                                 std::uint16_t requiredVersion) {
    Release();
    requiredVersion_ = requiredVersion;
    if (const ResultCode result = ParseBlock(block, length, description)) {
        return result;
    }
    if (const ResultCode result = LinkTables()) {
        return result;
    }
    return BuildMeasurements();
}

void ChannelLayout::Release() {
    bytesConsumed_ = 0;
    blockVersion_ = 0;
    setIndex_ = 0;
    channels_.clear();
    measurements_.clear();
    tables_.reset();
}

ResultCode ChannelLayout::ParseBlock(const std::uint8_t* block, std::size_t length,
                                     const ChannelDescription& description) {
    // The catalogue's lists are indexed up to their counts below; only a catalogue whose
    // terminators sit at the counts has that many entries.
    if (const ResultCode result = VerifyCatalogue(*catalogue_)) {
        return result;
    }
    if (description.channelCount > ChannelDescription::kMaxChannels) {
        return rc::kLayoutRefused;
    }
    const SensorCatalogue& catalogue = *catalogue_;
    tables_ = std::make_unique<Tables>();
    Tables& t = *tables_;
    EntryReader reader(block != nullptr ? std::span<const std::uint8_t>(block, length)
                                        : std::span<const std::uint8_t>());
    ResultCode result = rc::kOk;

    if ((result = reader.Count(blockVersion_))) {
        return result;
    }
    if (blockVersion_ > supportedVersion_ || requiredVersion_ > supportedVersion_) {
        return rc::kLayoutVersion;
    }
    if ((result = reader.Count(t.localDefs))) {
        return result;
    }
    // A catalogue set 0 or 1, or local set 0, which the block carries and which becomes set 2.
    const ReferenceRule setSelector{kMeasurementSetCount, 0, true, 1, &t.localSets};
    if ((result = reader.Ref(setSelector, setIndex_))) {
        return result;
    }

    // A grouped channel names a sensor group (catalogue group 1 or a local one) and the logger
    // reports which member it carries; any other channel names its sensor type directly.
    const ReferenceRule groupEntry{kSensorGroupCount, 1, true, 0x80, &t.localGroups};
    const ReferenceRule typeEntry{kSensorTypeCount, 1, true, 0x80, &t.localTypes};
    channels_.reserve(description.channelCount);
    for (std::size_t i = 0; i < description.channelCount; ++i) {
        LayoutChannel& channel = channels_.emplace_back();
        channel.grouped = description.grouped[i];
        channel.enabled = description.enabled[i];
        if (channel.grouped) {
            channel.sensorIndex = IdentifiedSensor(description.sensorIdentifier[i]);
        }
        if ((result = reader.Ref(channel.grouped ? groupEntry : typeEntry, channel.reference))) {
            return result;
        }
    }

    t.sensorGroups.resize(kSensorGroupCount + t.localGroups);
    for (std::uint16_t g = 0; g < kSensorGroupCount; ++g) {
        EntryReader entry(catalogue.SensorGroups[g]);
        if ((result = ReadSensorGroup(entry, CatalogueOnly(kSensorTypeCount), t.sensorGroups[g]))) {
            return result;
        }
    }
    for (std::uint16_t v = 0; v < t.localGroups; ++v) {
        if ((result = ReadSensorGroup(reader, CatalogueOrLocal(kSensorTypeCount, t.localTypes),
                                      t.sensorGroups[kSensorGroupCount + v]))) {
            return result;
        }
    }

    t.sensorTypes.resize(kSensorTypeCount + t.localTypes);
    for (std::uint16_t s = 0; s < kSensorTypeCount; ++s) {
        EntryReader entry(catalogue.SensorTypes[s]);
        if ((result = ReadSensorType(entry, CatalogueOnly(kSensorNameCount),
                                     CatalogueOnly(kModelCodeCount), t.sensorTypes[s]))) {
            return result;
        }
    }
    for (std::uint16_t v = 0; v < t.localTypes; ++v) {
        if ((result = ReadSensorType(reader, CatalogueOrLocal(kSensorNameCount, t.localNames),
                                     CatalogueOrLocal(kModelCodeCount, t.localModelCodes),
                                     t.sensorTypes[kSensorTypeCount + v]))) {
            return result;
        }
    }

    if ((result = ReadStrings(reader, catalogue.SensorNames, kSensorNameCount, t.localNames,
                              t.sensorNames))) {
        return result;
    }
    if ((result = ReadStrings(reader, catalogue.ModelCodes, kModelCodeCount, t.localModelCodes,
                              t.modelCodes))) {
        return result;
    }

    t.measurementSets.resize(kMeasurementSetCount + t.localSets);
    for (std::uint16_t m = 0; m < kMeasurementSetCount; ++m) {
        EntryReader entry(catalogue.MeasurementSets[m]);
        if ((result = ReadMeasurementSet(entry, CatalogueOnly(kMeasurementDefCount),
                                         t.measurementSets[m]))) {
            return result;
        }
    }
    if (t.localSets > 0) {
        // The local set may name only local definitions that the block declared it carries.
        const ReferenceRule member{kMeasurementDefCount, 0, true, t.localDefs, nullptr};
        if ((result =
                 ReadMeasurementSet(reader, member, t.measurementSets[kMeasurementSetCount]))) {
            return result;
        }
    }

    t.measurementDefs.resize(kMeasurementDefCount + t.localDefs);
    for (std::uint16_t d = 0; d < kMeasurementDefCount; ++d) {
        EntryReader entry(catalogue.MeasurementDefs[d]);
        if ((result = ReadMeasurementDef(entry, CatalogueOnly(kQuantityNameCount),
                                         CatalogueOnly(kUnitNameCount), t.measurementDefs[d]))) {
            return result;
        }
    }
    for (std::uint16_t v = 0; v < t.localDefs; ++v) {
        if ((result =
                 ReadMeasurementDef(reader, CatalogueOrLocal(kQuantityNameCount, t.localQuantities),
                                    CatalogueOrLocal(kUnitNameCount, t.localUnits),
                                    t.measurementDefs[kMeasurementDefCount + v]))) {
            return result;
        }
    }

    if ((result = ReadStrings(reader, catalogue.QuantityNames, kQuantityNameCount,
                              t.localQuantities, t.quantityNames))) {
        return result;
    }
    if ((result =
             ReadStrings(reader, catalogue.UnitNames, kUnitNameCount, t.localUnits, t.unitNames))) {
        return result;
    }

    bytesConsumed_ = reader.Position();
    return rc::kOk;
}

// Every number resolved here passed its reference rule while parsing, and each array was
// sized after the last part that could raise its local count, so the numbers index in range.
ResultCode ChannelLayout::LinkTables() {
    Tables& t = *tables_;
    for (LayoutChannel& channel : channels_) {
        if (channel.grouped) {
            const SensorGroup& group = t.sensorGroups[channel.reference];
            // With no members there is no sensor to fall back to; the layout cannot say what
            // the channel carries.
            if (group.members.empty()) {
                return rc::kLayoutRefused;
            }
            const auto member =
                std::find(group.members.begin(), group.members.end(), channel.sensorIndex);
            if (member == group.members.end()) {
                channel.sensorIndex = group.members.front();
            }
        } else {
            channel.sensorIndex = channel.reference;
        }
        channel.sensor = &t.sensorTypes[channel.sensorIndex];
    }
    for (SensorGroup& group : t.sensorGroups) {
        group.memberTypes.clear();
        for (const std::uint16_t member : group.members) {
            group.memberTypes.push_back(&t.sensorTypes[member]);
        }
    }
    for (MeasurementSet& set : t.measurementSets) {
        set.memberDefs.clear();
        for (const std::uint16_t member : set.members) {
            set.memberDefs.push_back(&t.measurementDefs[member]);
        }
    }
    for (SensorType& type : t.sensorTypes) {
        type.name = t.sensorNames[type.nameIndex];
        type.modelCode = t.modelCodes[type.modelCodeIndex];
    }
    return rc::kOk;
}

// A definition starts at an enabled channel of its first input kind and collects its further
// inputs from the enabled channels that follow; meeting another channel of the first kind
// before all inputs are found ends the walk (that channel starts its own match). A definition
// without inputs has no first kind and matches nowhere.
bool ChannelLayout::MatchAt(const MeasurementDef& definition, std::size_t start,
                            std::vector<std::uint16_t>* inputs) const {
    const std::vector<std::uint16_t>& kinds = definition.inputKinds;
    if (kinds.empty() || !channels_[start].enabled || KindCode(start) != kinds.front()) {
        return false;
    }
    std::size_t found = 0;
    for (std::size_t k = start; k < channels_.size() && found < kinds.size(); ++k) {
        if (!channels_[k].enabled) {
            continue;
        }
        if (KindCode(k) == kinds[found]) {
            if (inputs != nullptr) {
                inputs->push_back(static_cast<std::uint16_t>(k));
            }
            ++found;
        } else if (KindCode(k) == kinds.front()) {
            break;
        }
    }
    return found == kinds.size();
}

ResultCode ChannelLayout::BuildMeasurements() {
    const Tables& t = *tables_;
    // Set 1 stands for every definition in number order; any other set for its members.
    std::vector<std::uint16_t> candidates;
    if (setIndex_ == 1) {
        for (std::size_t d = 0; d < t.measurementDefs.size(); ++d) {
            candidates.push_back(static_cast<std::uint16_t>(d));
        }
    } else {
        candidates = t.measurementSets[setIndex_].members;
    }

    std::size_t matches = 0;
    for (std::size_t i = 0; i < channels_.size(); ++i) {
        for (const std::uint16_t d : candidates) {
            matches += MatchAt(t.measurementDefs[d], i, nullptr) ? 1 : 0;
        }
    }
    measurements_.reserve(matches);

    for (std::size_t i = 0; i < channels_.size(); ++i) {
        for (const std::uint16_t d : candidates) {
            const MeasurementDef& definition = t.measurementDefs[d];
            if (!MatchAt(definition, i, nullptr)) {
                continue;
            }
            Measurement m;
            m.definitionIndex = d;
            m.inputCount = static_cast<std::uint16_t>(definition.inputKinds.size());
            m.quantity = t.quantityNames[definition.quantityIndex];
            m.unit = t.unitNames[definition.unitIndex];
            ConversionInfo conversion;
            if (const ResultCode result = SelectConversion(definition.conversionCode, conversion)) {
                return result;
            }
            m.conversion = conversion.function;
            m.minParamLength = conversion.minParamLength;
            m.conversionInputCount = conversion.inputCount;
            if (m.conversionInputCount != m.inputCount) {
                return rc::kLayoutRefused;
            }
            MatchAt(definition, i, &m.inputChannels);
            std::size_t total = definition.paramLength;
            for (const std::uint16_t input : m.inputChannels) {
                total += channels_[input].sensor->paramLength;
            }
            if (total < m.minParamLength || total > 0xFFFF) {
                return rc::kLayoutRefused;
            }
            m.paramLength = static_cast<std::uint16_t>(total);
            m.params.reserve(total);
            for (const std::uint16_t input : m.inputChannels) {
                const SensorType& sensor = *channels_[input].sensor;
                m.params.insert(m.params.end(), sensor.params, sensor.params + sensor.paramLength);
            }
            m.params.insert(m.params.end(), definition.params,
                            definition.params + definition.paramLength);
            measurements_.push_back(std::move(m));
        }
    }
    return rc::kOk;
}

}  // namespace vs
