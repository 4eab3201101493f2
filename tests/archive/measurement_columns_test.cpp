#include "archive/measurement_columns.h"

#include <gtest/gtest.h>

#include "image/archive_builder.h"
#include "support/image_fixtures.h"

namespace vs::test {
namespace {

TEST(DisplayUnit, ShowsTheCataloguesAsteriskAsTheDegreeSign) {
    EXPECT_EQ(DisplayUnit("*C"), "\u00B0C");
    EXPECT_EQ(DisplayUnit("*F"), "\u00B0F");
    EXPECT_EQ(DisplayUnit("gm/M3"), "gm/M3");
}

// The label every front end shows: quantity and unit as shown texts, the column told apart by
// its inputs where another measurement shares its name.
TEST(MeasurementLabels, GiveShownTextsAndUniqueColumns) {
    ArchivePlan plan = UnwrappedPlan(16384, 0x0F, 4);
    const auto image = LoadBuilt(BuildArchive(plan));
    ASSERT_NE(image, nullptr);
    const std::vector<MeasurementLabel> labels = MeasurementLabels(*image);
    ASSERT_EQ(labels.size(), image->Layout()->MeasurementCount());
    const MeasurementLabel& first = labels.front();
    EXPECT_EQ(first.quantity, "Temperature");
    EXPECT_EQ(first.unit, "\u00B0F");
    EXPECT_EQ(first.column, "Temperature (\u00B0F) [ch 0]");
    EXPECT_EQ(first.inputs, std::vector<std::uint16_t>{0});
    EXPECT_EQ(InputsText({0, 3}), "0+3");

    // One definition on channel 0 whose quantity carries a line feed and a Latin-1 byte.
    plan.layoutBlock = {0x02, 0x01, 0x00, 0x85, 0x85, 0x85, 0x85, 0x85, 0x01, 0x00, 0x01, 0x05,
                        0x00, 0x00, 0x06, 0x00, 'A',  '\n', 0xB5, 0x00, '*',  'C',  0x00};
    plan.channelEnable = 0x01;
    plan.samples = {10, 20};
    const auto named = LoadBuilt(BuildArchive(plan));
    ASSERT_NE(named, nullptr);
    const MeasurementLabel label = MeasurementLabels(*named).front();
    EXPECT_EQ(label.quantity, "A\uFFFD\u00B5");
    EXPECT_EQ(label.column, "A\uFFFD\u00B5 (\u00B0C) [ch 0]");
}

}  // namespace
}  // namespace vs::test
