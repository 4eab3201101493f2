#include <gtest/gtest.h>

#include "archive/measurement_columns.h"

namespace vs::test {
namespace {

TEST(DisplayUnit, ShowsTheCataloguesAsteriskAsTheDegreeSign) {
    EXPECT_EQ(DisplayUnit("*C"), "\u00B0C");
    EXPECT_EQ(DisplayUnit("*F"), "\u00B0F");
    EXPECT_EQ(DisplayUnit("gm/M3"), "gm/M3");
}

}  // namespace
}  // namespace vs::test
