#include "workflow/archive_list.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/image_fixtures.h"

namespace vs {
namespace {

// Runs the test body with the machine's time zone set to UTC.
class UtcZone : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        if (tz)
            saved_ = tz;
        hadZone_ = tz != nullptr;
        ::setenv("TZ", "UTC0", 1);
        ::tzset();
    }
    void TearDown() override {
        if (hadZone_)
            ::setenv("TZ", saved_.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::string saved_;
    bool hadZone_ = false;
};

TEST_F(UtcZone, FormatListTimeTwoDigitYearsAndHalfSeconds) {
    const struct {
        std::time_t time;
        std::uint8_t half;
        const char* text;
    } cases[] = {
        {899557500, 1, "07/04/98 13:05:00.5"},  // 1998-07-04 13:05:00 and a half
        {899557500, 0, "07/04/98 13:05:00"},   {946684799, 0, "12/31/99 23:59:59"},
        {946684800, 0, "01/01/00 00:00:00"},   {1420070400, 0, "01/01/15 00:00:00"},
        {315532800, 0, "01/01/80 00:00:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatListTime(c.time, c.half), c.text);
}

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
