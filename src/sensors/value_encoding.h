// The two variable-length value forms of the layout encoding, shared by the catalogue's record
// entries and by every layout block the logger stores. Positions are 16-bit, as the logger
// counts them. Readers never look past the bytes they are given: a value that would run past
// the end is refused with 28 and the position is left where it was.
#pragma once

#include <cstdint>
#include <span>

#include "core/result_code.h"

namespace vs {

// A reference value: a number into one of the lists, either a catalogue entry or one of the
// block's own (local) entries.
struct Reference {
    std::uint16_t number = 0;
    bool catalogue = false;
};

// Count value: 00..7F is the byte itself; 80..FF starts a big-endian word minus 0x8000.
ResultCode ReadCount(std::span<const std::uint8_t> bytes, std::uint16_t& position,
                     std::uint16_t& value);

// Reference value: 00..7F local, 80..BF catalogue (byte - 0x80), C0..FF starts a big-endian
// catalogue word minus 0xC000. Local references have no two-byte form.
ResultCode ReadReference(std::span<const std::uint8_t> bytes, std::uint16_t& position,
                         Reference& reference);

}  // namespace vs
