#include <gtest/gtest.h>

#include "workflow/text_encoding.h"

namespace vs::test {
namespace {

TEST(TextToUtf8, KeepsUtf8AndReadsOtherTextsAsLatin1) {
    EXPECT_EQ(TextToUtf8("Lake \u00B0"), "Lake \u00B0");
    EXPECT_EQ(TextToUtf8("Lake \xB0"), "Lake \u00B0");
    EXPECT_EQ(TextToUtf8("\xC3"), "\u00C3");            // a lead byte with nothing after it
    EXPECT_EQ(TextToUtf8("\xC0\xAF"), "\u00C0\u00AF");  // an overlong '/'
    EXPECT_EQ(TextToUtf8("\xED\xA0\x80"), "\u00ED\u00A0\u0080");  // a surrogate half
}

}  // namespace
}  // namespace vs::test
