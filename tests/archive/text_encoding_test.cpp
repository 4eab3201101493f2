#include <gtest/gtest.h>

#include "archive/text_encoding.h"

namespace vs::test {
namespace {

TEST(TextToUtf8, KeepsUtf8AndReadsOtherTextsAsLatin1) {
    EXPECT_EQ(TextToUtf8("Lake \u00B0"), "Lake \u00B0");
    EXPECT_EQ(TextToUtf8("Lake \xB0"), "Lake \u00B0");
    EXPECT_EQ(TextToUtf8("\xC3"), "\u00C3");            // a lead byte with nothing after it
    EXPECT_EQ(TextToUtf8("\xC0\xAF"), "\u00C0\u00AF");  // an overlong '/'
    EXPECT_EQ(TextToUtf8("\xED\xA0\x80"), "\u00ED\u00A0\u0080");  // a surrogate half
}

TEST(PrintableText, ReplacesEveryControlCharacterAndKeepsTheRest) {
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"Lake\x1b[2J\x07", "Lake\uFFFD[2J\uFFFD"},  // C0
        {"a\x7F"
         "b",
         "a\uFFFD"
         "b"},  // DEL
        {"a\xC2\x9B"
         "b",
         "a\uFFFD"
         "b"},  // C1 (CSI) in UTF-8
        {"a\x9B"
         "b",
         "a\uFFFD"
         "b"},  // C1 in Latin-1
        {"Temp \u00B0"
         "C \u20AC",
         "Temp \u00B0"
         "C \u20AC"},
        // Direction controls, which would show "abcfdp.exe" as "abcexe.pdf".
        {"abc\u202E"
         "fdp.exe",
         "abc\uFFFD"
         "fdp.exe"},
        {"\u202A\u202D\u2066\u2069x", "\uFFFD\uFFFD\uFFFD\uFFFDx"},
        {"\u2029\u206A", "\u2029\u206A"},  // their neighbours stay
    };
    for (const auto& c : cases)
        EXPECT_EQ(PrintableText(c.text), c.shown) << c.text;
}

}  // namespace
}  // namespace vs::test
