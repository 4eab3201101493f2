/*
 * Runs ReadCount and ReadReference over small byte strings, each with a start position and the
 * expected outcome. Both take the position by reference and move it past what they read, so every
 * case checks result, position and value together.
 */
#include "sensors/value_encoding.h"

#include <gtest/gtest.h>

#include <vector>

namespace vs {
namespace {

struct ReaderCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::uint16_t start;
    ResultCode result;
    // For a refused read this is the 0xABCD that the test put in beforehand.
    std::uint16_t value;
    bool catalogue;  // ReadReference only
    std::uint16_t end;
};

class CountCase : public ::testing::TestWithParam<ReaderCase> {};
class ReferenceCase : public ::testing::TestWithParam<ReaderCase> {};

// A first byte below 0x80 is the count itself. Otherwise its low 7 bits are the high part and the
// next byte the low part: 0x81 0x23 gives 1 * 256 + 0x23 = 0x0123.
TEST_P(CountCase, ReadsValueAndAdvances) {
    const ReaderCase& c = GetParam();
    std::uint16_t position = c.start;
    // Above 32767, the largest count, so no successful read can produce it.
    std::uint16_t value = 0xABCD;
    EXPECT_EQ(ReadCount(c.bytes, position, value), c.result);
    EXPECT_EQ(position, c.end);
    EXPECT_EQ(value, c.value);
}

// A refused read leaves the position and the value alone.
INSTANTIATE_TEST_SUITE_P(
    Counts, CountCase,
    ::testing::Values(ReaderCase{"OneByteMax", {0x7F}, 0, 0, 127, false, 1},
                      ReaderCase{"TwoByteZero", {0x80, 0x00}, 0, 0, 0, false, 2},
                      ReaderCase{"TwoByteMax", {0xFF, 0xFF}, 0, 0, 32767, false, 2},
                      ReaderCase{"FromMidString", {0x05, 0x81, 0x23}, 1, 0, 0x0123, false, 3},
                      ReaderCase{"EmptyBytes", {}, 0, 28, 0xABCD, false, 0},
                      ReaderCase{"PositionAtEnd", {0x01}, 1, 28, 0xABCD, false, 1},
                      ReaderCase{"SecondByteMissing", {0x01, 0x80}, 1, 28, 0xABCD, false, 1}),
    [](const auto& info) { return info.param.name; });

TEST_P(ReferenceCase, ReadsNumberFlagAndAdvances) {
    const ReaderCase& c = GetParam();
    std::uint16_t position = c.start;
    // The flag starts as the opposite of the expected one, so a reader that forgets to set it
    // fails.
    Reference reference{0xABCD, !c.catalogue};
    EXPECT_EQ(ReadReference(c.bytes, position, reference), c.result);
    EXPECT_EQ(position, c.end);
    EXPECT_EQ(reference.number, c.value);
    if (c.result == rc::kOk) {
        EXPECT_EQ(reference.catalogue, c.catalogue);
    }
}

// From 0xC0 up, the low 6 bits and the next byte form the number: 0xFF 0xFF gives 63 * 256 + 255 =
// 16383.
INSTANTIATE_TEST_SUITE_P(
    References, ReferenceCase,
    ::testing::Values(ReaderCase{"LocalMax", {0x7F}, 0, 0, 127, false, 1},
                      ReaderCase{"LocalZero", {0x00}, 0, 0, 0, false, 1},
                      ReaderCase{"CatalogueZero", {0x80}, 0, 0, 0, true, 1},
                      ReaderCase{"CatalogueOneByteMax", {0xBF}, 0, 0, 63, true, 1},
                      ReaderCase{"CatalogueTwoByte", {0xC0, 0x05}, 0, 0, 5, true, 2},
                      ReaderCase{"CatalogueTwoByteMax", {0xFF, 0xFF}, 0, 0, 16383, true, 2},
                      ReaderCase{"EmptyBytes", {}, 0, 28, 0xABCD, false, 0},
                      ReaderCase{"TwoByteFormCutOff", {0x00, 0xC0}, 1, 28, 0xABCD, false, 1}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace vs
