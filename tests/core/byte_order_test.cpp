/*
 * Checks that the big-endian readers and writers touch exactly the bytes of their field, at odd
 * offsets too, by placing values inside larger buffers and comparing the neighbouring bytes as
 * well.
 */
#include "core/byte_order.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace vs {
namespace {

TEST(ByteOrder, ReadsBigEndianAtAnyOffset) {
    const std::uint8_t bytes[] = {0xAA, 0x46, 0x1C, 0x40, 0x00, 0x01, 0x02, 0xFF, 0xFE};
    EXPECT_FLOAT_EQ(ReadF32BE(bytes + 1), 10000.0f);
    EXPECT_EQ(ReadU24BE(bytes + 4), 258u);  // 00 01 02
    EXPECT_EQ(ReadU16BE(bytes + 7), 65534u);
    EXPECT_EQ(ReadU32BE(bytes + 1), 0x461C4000u);
    EXPECT_EQ(ReadU24BE(bytes + 6) >> 24, 0u);
}

TEST(ByteOrder, WritesOnlyTheLowBytesOfTheField) {
    std::array<std::uint8_t, 7> bytes{};
    bytes.fill(0x55);
    WriteU24BE(bytes.data() + 1, 0x01020304);
    EXPECT_EQ(bytes, (std::array<std::uint8_t, 7>{0x55, 0x02, 0x03, 0x04, 0x55, 0x55, 0x55}));

    // 0x1FFF0 needs 17 bits, so its top bit is dropped and FF F0 is stored.
    WriteU16BE(bytes.data() + 4, 0x1FFF0);
    EXPECT_EQ(bytes[4], 0xFF);
    EXPECT_EQ(bytes[5], 0xF0);
    EXPECT_EQ(bytes[6], 0x55);

    WriteU32BE(bytes.data() + 2, 0xDEADBEEF);
    EXPECT_EQ(ReadU32BE(bytes.data() + 2), 0xDEADBEEFu);
    EXPECT_EQ(bytes[1], 0x02);
}

}  // namespace
}  // namespace vs
