#include "workflow/archive_list.h"

#include <gtest/gtest.h>

#include "support/image_fixtures.h"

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

// The list and its summary line show the logger's texts as every front end does: a Latin-1
// byte read as such, a control character (a line feed, an escape) replaced.
TEST(ArchiveList, ShowsTheLoggersTextsWithoutControlCharacters) {
    ArchivePlan plan = test::UnwrappedPlan(8192, 0x07, 3);
    plan.loggerText = "R41\x1B[2J";
    plan.description = "Lake\nTemp \xB0";
    ArchiveSlots slots;
    slots[0].image = test::LoadBuilt(BuildArchive(plan));
    ASSERT_NE(slots[0].image, nullptr);
    const ArchiveListTexts texts = FillArchiveList(slots);
    EXPECT_EQ(texts.loggerText, "R41\uFFFD[2J");
    EXPECT_EQ(texts.rows[0].cells[4], "Lake\uFFFDTemp \u00B0");
}

}  // namespace
}  // namespace vs
