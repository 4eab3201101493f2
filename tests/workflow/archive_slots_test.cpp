/*
 * Checks how a row maps to an archive number: row 0 is the current archive and each later row is
 * one lower, wrapping from 0 to 7. Without a current archive no row has one.
 */
#include "workflow/archive_slots.h"

#include <gtest/gtest.h>

namespace vs {
namespace {

TEST(ArchiveSlots, RowsFollowTheArchiveNumbersBackwards) {
    ArchiveSlots slots;
    EXPECT_FALSE(slots.ArchiveNumberOfRow(0).has_value());
    slots.currentArchive = 5;
    const std::uint16_t fromFive[] = {5, 4, 3, 2, 1, 0, 7, 6};
    for (std::size_t k = 0; k < 8; ++k)
        EXPECT_EQ(*slots.ArchiveNumberOfRow(k), fromFive[k]);
    slots.currentArchive = 0;
    const std::uint16_t fromZero[] = {0, 7, 6, 5, 4, 3, 2, 1};
    for (std::size_t k = 0; k < 8; ++k)
        EXPECT_EQ(*slots.ArchiveNumberOfRow(k), fromZero[k]);
}

}  // namespace
}  // namespace vs
