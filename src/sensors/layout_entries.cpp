/*
 * Turns encoded bytes into sensor groups, sensor types, measurement sets and measurement
 * definitions. The record functions at the end pull their fields in encoded order from a reader
 * whose position moves forward with each successful read, so calls cannot be reordered. References
 * pass through a rule that merges catalogue and local numbers into one numbering. The first
 * failure ends a record and its code goes back to the caller, leaving the fields read so far
 * filled in.
 */
#include "sensors/layout_entries.h"

#include <algorithm>
#include <cstddef>

namespace vs {

ResultCode EntryReader::Count(std::uint16_t& value) {
    return ReadCount(bytes_, position_, value);
}

ResultCode EntryReader::Ref(const ReferenceRule& rule, std::uint16_t& number) {
    Reference reference;
    if (const ResultCode result = ReadReference(bytes_, position_, reference)) {
        return result;
    }
    return ApplyRule(reference, rule, number);
}

ResultCode EntryReader::Bytes(std::uint16_t length, const std::uint8_t*& start) {
    const std::size_t limit = std::min<std::size_t>(bytes_.size(), 0xFFFF);
    // The sum is formed in size_t so that it cannot wrap at 16 bits, and the 0xFFFF cap keeps the
    // new position storable. A length of zero passes even at the very end, where start may point
    // one past the last byte.
    if (std::size_t{position_} + length > limit) {
        return rc::kLayoutRefused;
    }
    start = bytes_.data() + position_;
    position_ = static_cast<std::uint16_t>(position_ + length);
    return rc::kOk;
}

ResultCode EntryReader::String(std::string_view& text) {
    // The terminating zero must lie inside the bytes and within reach of a 16-bit position.
    const std::size_t limit = std::min<std::size_t>(bytes_.size(), 0xFFFF);
    // Without a terminator the position stays where it was, since it moves only once the zero is
    // found.
    for (std::size_t end = position_; end < limit; ++end) {
        if (bytes_[end] == 0) {
            text = std::string_view(reinterpret_cast<const char*>(bytes_.data()) + position_,
                                    end - position_);
            position_ = static_cast<std::uint16_t>(end + 1);
            return rc::kOk;
        }
    }
    return rc::kLayoutRefused;
}

// Local numbers follow the catalogue's: with catalogueCount 16, local reference 2 becomes 18 and
// raises a smaller *localCount to 3. The count never goes down, so it ends up covering the highest
// local entry named. A refusal leaves both number and the count untouched.
ResultCode ApplyRule(const Reference& reference, const ReferenceRule& rule, std::uint16_t& number) {
    if (reference.catalogue) {
        if (reference.number < rule.catalogueFirst || reference.number >= rule.catalogueCount) {
            return rc::kLayoutRefused;
        }
        number = reference.number;
        return rc::kOk;
    }
    if (!rule.localAllowed || reference.number >= rule.localLimit) {
        return rc::kLayoutRefused;
    }
    if (rule.localCount != nullptr && *rule.localCount <= reference.number) {
        *rule.localCount = static_cast<std::uint16_t>(reference.number + 1);
    }
    number = static_cast<std::uint16_t>(rule.catalogueCount + reference.number);
    return rc::kOk;
}

namespace {

// Members are appended, so the vector should arrive empty; after a failure it still holds those
// read before it.
ResultCode ReadMembers(EntryReader& reader, const ReferenceRule& member,
                       std::vector<std::uint16_t>& members) {
    std::uint16_t count = 0;
    if (const ResultCode result = reader.Count(count)) {
        return result;
    }
    for (std::uint16_t i = 0; i < count; ++i) {
        std::uint16_t number = 0;
        if (const ResultCode result = reader.Ref(member, number)) {
            return result;
        }
        members.push_back(number);
    }
    return rc::kOk;
}

}  // namespace

ResultCode ReadSensorGroup(EntryReader& reader, const ReferenceRule& member, SensorGroup& group) {
    return ReadMembers(reader, member, group.members);
}

ResultCode ReadMeasurementSet(EntryReader& reader, const ReferenceRule& member,
                              MeasurementSet& set) {
    return ReadMembers(reader, member, set.members);
}

// The parameter length must be read before the bytes it measures. For example, 02 82 82 04
// followed by four bytes gives kind 2, name 2, model code 2 and four parameter bytes.
ResultCode ReadSensorType(EntryReader& reader, const ReferenceRule& name,
                          const ReferenceRule& modelCode, SensorType& type) {
    ResultCode result = reader.Count(type.kindCode);
    if (result == rc::kOk) {
        result = reader.Ref(name, type.nameIndex);
    }
    if (result == rc::kOk) {
        result = reader.Ref(modelCode, type.modelCodeIndex);
    }
    if (result == rc::kOk) {
        result = reader.Count(type.paramLength);
    }
    if (result == rc::kOk) {
        result = reader.Bytes(type.paramLength, type.params);
    }
    return result;
}

// The input count comes first because the kind list varies in length. 02 01 02 85 82 05 01 01
// reads as input kinds 1 and 2, quantity 5, unit 2, conversion code 5 and one parameter byte, 1.
ResultCode ReadMeasurementDef(EntryReader& reader, const ReferenceRule& quantity,
                              const ReferenceRule& unit, MeasurementDef& definition) {
    std::uint16_t inputCount = 0;
    if (const ResultCode result = reader.Count(inputCount)) {
        return result;
    }
    for (std::uint16_t i = 0; i < inputCount; ++i) {
        std::uint16_t kind = 0;
        if (const ResultCode result = reader.Count(kind)) {
            return result;
        }
        definition.inputKinds.push_back(kind);
    }
    ResultCode result = reader.Ref(quantity, definition.quantityIndex);
    if (result == rc::kOk) {
        result = reader.Ref(unit, definition.unitIndex);
    }
    if (result == rc::kOk) {
        result = reader.Count(definition.conversionCode);
    }
    if (result == rc::kOk) {
        result = reader.Count(definition.paramLength);
    }
    if (result == rc::kOk) {
        result = reader.Bytes(definition.paramLength, definition.params);
    }
    return result;
}

}  // namespace vs
