#include "workflow/archive_list.h"

#include <gtest/gtest.h>

namespace vs {
namespace {

TEST(ArchiveList, FailedAndEmptySlots) {
    ArchiveSlots slots;
    slots[3].result = 12;
    const ArchiveListTexts texts = FillArchiveList(slots);
    EXPECT_FALSE(texts.loggerText.has_value());
    EXPECT_FALSE(texts.serialText.has_value());
    EXPECT_TRUE(texts.rows[3].failed);
    EXPECT_EQ(texts.rows[3].cells[0], "Error: 12");
    for (int c = 1; c < 5; ++c)
        EXPECT_EQ(texts.rows[3].cells[c], "");
    EXPECT_FALSE(texts.rows[0].failed);
}

}  // namespace
}  // namespace vs
