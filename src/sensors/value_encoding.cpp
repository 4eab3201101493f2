/*
 * Decodes the one- and two-byte values of the layout encoding from a byte span. Both readers take
 * the form from the first byte, check that the whole value fits, and only then store the result
 * and advance the caller's position. Successive calls with the same position variable therefore
 * walk through a record value by value.
 */
#include "sensors/value_encoding.h"

#include "core/byte_order.h"

namespace vs {

namespace {

// A position is 16-bit, so only the first 65535 bytes of a longer string are addressable.
bool Available(std::span<const std::uint8_t> bytes, std::uint16_t position, std::size_t n) {
    const std::size_t limit = bytes.size() < 0xFFFF ? bytes.size() : 0xFFFF;
    // The sum is formed as size_t so it cannot wrap. A passing check also means position + n fits
    // in 16 bits, so the readers' casts lose nothing.
    return std::size_t{position} + n <= limit;
}

}  // namespace

ResultCode ReadCount(std::span<const std::uint8_t> bytes, std::uint16_t& position,
                     std::uint16_t& value) {
    if (!Available(bytes, position, 1)) {
        return rc::kLayoutRefused;
    }
    const std::uint8_t first = bytes[position];
    if (first < 0x80) {
        value = first;
        position = static_cast<std::uint16_t>(position + 1);
        return rc::kOk;
    }
    if (!Available(bytes, position, 2)) {
        return rc::kLayoutRefused;
    }
    // Bytes 81 05 form 0x8105 and give 0x105 = 261; the largest count is 0x7FFF.
    value = static_cast<std::uint16_t>(ReadU16BE(&bytes[position]) - 0x8000);
    position = static_cast<std::uint16_t>(position + 2);
    return rc::kOk;
}

ResultCode ReadReference(std::span<const std::uint8_t> bytes, std::uint16_t& position,
                         Reference& reference) {
    if (!Available(bytes, position, 1)) {
        return rc::kLayoutRefused;
    }
    const std::uint8_t first = bytes[position];
    if (first < 0xC0) {
        reference.catalogue = first >= 0x80;
        reference.number = reference.catalogue ? static_cast<std::uint16_t>(first - 0x80) : first;
        position = static_cast<std::uint16_t>(position + 1);
        return rc::kOk;
    }
    if (!Available(bytes, position, 2)) {
        return rc::kLayoutRefused;
    }
    // The one-byte form reaches catalogue number 0x3F and this one 0x3FFF: C1 02 gives 0x102 =
    // 258.
    reference.catalogue = true;
    reference.number = static_cast<std::uint16_t>(ReadU16BE(&bytes[position]) - 0xC000);
    position = static_cast<std::uint16_t>(position + 2);
    return rc::kOk;
}

}  // namespace vs
