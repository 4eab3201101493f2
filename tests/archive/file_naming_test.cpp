#include "archive/file_naming.h"

#include <gtest/gtest.h>

#include <string>

namespace vs {
namespace {

TEST(DefaultFileName, TakesEightCharactersAndReplacesTheSeventeen) {
    const struct {
        const char* description;
        const char* name;
    } cases[] = {
        {"Lake Temp 1998", "Lake_Tem.dtf"},
        {"a.b", "a_b.dtf"},
        {"", "untitled.dtf"},
        {"Abcdefghijklmnop", "Abcdefgh.dtf"},
        {" \"*+,./:", "________.dtf"},
        {";<=>?[\\]", "________.dtf"},
        {"|x", "_x.dtf"},
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9.dtf"},  // bytes above 127 are kept
        // Eight characters, not bytes, of the text as tables show it: UTF-8 is not cut inside
        // a character, and Latin-1 comes out as UTF-8.
        {"a\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9xyz", "a\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9xyz.dtf"},
        {"S\xFC\xDFwasser", "S\xC3\xBC\xC3\x9Fwasse.dtf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DefaultFileName(c.description), c.name) << c.description;
}

TEST(NameTemplate, ExpandsEveryField) {
    NameFields fields;
    fields.serial = 41000123;
    fields.deployment = 7;
    fields.row = 2;
    fields.archive = 5;
    fields.description = "Lake/Temp: 1998";
    fields.start = 0;
    std::string out, error;
    ASSERT_TRUE(ExpandNameTemplate("{serial}-{deployment}.dtf", fields, out, error));
    EXPECT_EQ(out, "41000123-7.dtf");
    ASSERT_TRUE(ExpandNameTemplate("r{row}a{archive}-{description}.dtf", fields, out, error));
    EXPECT_EQ(out, "r2a5-Lake_Temp__1998.dtf");
}

TEST(NameTemplate, RefusesUnknownFieldsAndPathsOutOfTheFolder) {
    NameFields fields;
    std::string out, error;
    EXPECT_FALSE(ExpandNameTemplate("{serial", fields, out, error));
    EXPECT_FALSE(ExpandNameTemplate("{nope}.dtf", fields, out, error));
    EXPECT_NE(error.find("nope"), std::string::npos);
    EXPECT_FALSE(ExpandNameTemplate("../{serial}.dtf", fields, out, error));
    EXPECT_FALSE(ExpandNameTemplate("..", fields, out, error));
    fields.description = "..";
    ASSERT_TRUE(ExpandNameTemplate("{description}", fields, out, error));  // dots become _
    EXPECT_EQ(out, "__");
}

TEST(SafeNamePart, ReplacesTheSeventeenAndControlCharacters) {
    EXPECT_EQ(SafeNamePart("a b/c\\d\ne"), "a_b_c_d_e");
    EXPECT_EQ(SafeNamePart("Ok-name_1"), "Ok-name_1");
}

// A name made from a logger text is safe to hand to the next command, and valid UTF-8, read
// as the table shows the text.
TEST(SafeNamePart, NeverStartsLikeAnOptionOrAHiddenFileAndIsUtf8) {
    const struct {
        const char* text;
        const char* part;
    } cases[] = {
        {"-rf --force", "_rf_--force"},
        {"--", "_-"},
        {".profile", "_profile"},
        {"", "untitled"},
        {"\0hidden", "untitled"},
        {"Lake \xB0"
         "C",
         "Lake_\u00B0C"},  // Latin-1
        {"Lake \u00B0"
         "C",
         "Lake_\u00B0C"},  // already UTF-8
        {"a\xC2\x85"
         "b\x7F",
         "a_b_"},  // C1 and DEL controls
        {"Lake\u202E"
         "vsc.dtf\u2067",
         "Lake_vsc_dtf_"},  // direction controls
    };
    for (const auto& c : cases)
        EXPECT_EQ(SafeNamePart(c.text), c.part) << c.text;

    NameFields fields;
    std::string out, error;
    fields.description = "-x";
    ASSERT_TRUE(ExpandNameTemplate("{description}.dtf", fields, out, error));
    EXPECT_EQ(out, "_x.dtf");
}

}  // namespace
}  // namespace vs
