// The record formats shared by catalogue entries and a layout block's local entries, decoded,
// and the reader that walks one byte string with the reference rules of the list being read.
// Parameter bytes and local strings are not copied: they are referred to where they lie.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/result_code.h"
#include "sensors/value_encoding.h"

namespace vs {

struct SensorType {
    std::uint16_t kindCode = 0;
    std::uint16_t nameIndex = 0;
    std::uint16_t modelCodeIndex = 0;
    std::string_view name;       // resolved by linking
    std::string_view modelCode;  // resolved by linking
    std::uint16_t paramLength = 0;
    const std::uint8_t* params = nullptr;  // in the catalogue or in the layout block
};

// The sensor types that one grouped channel may carry.
struct SensorGroup {
    std::vector<std::uint16_t> members;          // sensor-type numbers
    std::vector<const SensorType*> memberTypes;  // resolved by linking
};

struct MeasurementDef {
    std::vector<std::uint16_t> inputKinds;  // in the order the conversion takes its inputs
    std::uint16_t quantityIndex = 0;
    std::uint16_t unitIndex = 0;
    std::uint16_t conversionCode = 0;
    std::uint16_t paramLength = 0;
    const std::uint8_t* params = nullptr;
};

struct MeasurementSet {
    std::vector<std::uint16_t> members;             // definition numbers
    std::vector<const MeasurementDef*> memberDefs;  // resolved by linking
};

// What a reference read for one field may name. Catalogue references must lie in
// [catalogueFirst, catalogueCount); local references (only where localAllowed) must be below
// localLimit, are numbered catalogueCount + v, and raise *localCount to cover v when given.
struct ReferenceRule {
    std::uint16_t catalogueCount = 0;
    std::uint16_t catalogueFirst = 0;
    bool localAllowed = false;
    std::uint16_t localLimit = 0x80;
    std::uint16_t* localCount = nullptr;
};

// Catalogue entries may only name catalogue entries below the list's count.
constexpr ReferenceRule CatalogueOnly(std::uint16_t count) {
    return ReferenceRule{count};
}
// A local entry's field: catalogue below count, or a local entry that then must exist.
constexpr ReferenceRule CatalogueOrLocal(std::uint16_t count, std::uint16_t& localCount) {
    return ReferenceRule{count, 0, true, 0x80, &localCount};
}

// Reads one byte string from a position, refusing with 28 whatever would run past its end
// or break a reference rule.
class EntryReader {
public:
    explicit EntryReader(std::span<const std::uint8_t> bytes, std::uint16_t position = 0)
        : bytes_(bytes), position_(position) {}

    ResultCode Count(std::uint16_t& value);
    ResultCode Ref(const ReferenceRule& rule, std::uint16_t& number);
    ResultCode Bytes(std::uint16_t length, const std::uint8_t*& start);
    ResultCode String(std::string_view& text);  // NUL-terminated; the view excludes the NUL

    std::uint16_t Position() const { return position_; }

private:
    std::span<const std::uint8_t> bytes_;
    std::uint16_t position_;
};

// Checks a reference already read against a rule and gives its number.
ResultCode ApplyRule(const Reference& reference, const ReferenceRule& rule, std::uint16_t& number);

ResultCode ReadSensorGroup(EntryReader& reader, const ReferenceRule& member, SensorGroup& group);
ResultCode ReadSensorType(EntryReader& reader, const ReferenceRule& name,
                          const ReferenceRule& modelCode, SensorType& type);
ResultCode ReadMeasurementSet(EntryReader& reader, const ReferenceRule& member,
                              MeasurementSet& set);
ResultCode ReadMeasurementDef(EntryReader& reader, const ReferenceRule& quantity,
                              const ReferenceRule& unit, MeasurementDef& definition);

}  // namespace vs
