#include "archive/file_naming.h"
#include "archive/archive_saving.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "image/archive_builder.h"

namespace fs = std::filesystem;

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

class StoreArchiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("vs-store-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        ArchivePlan plan;
        plan.memorySize = 8192;
        plan.channelEnable = 0x03;
        for (int i = 0; i < 40; ++i)
            plan.samples.push_back(static_cast<std::uint8_t>(60 + i));
        const BuiltArchive built = BuildArchive(plan);
        file_ = built.File();
        ASSERT_EQ(image_.LoadImage(file_.data(), file_.size()), 0u);
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::vector<std::uint8_t> Read(const fs::path& path) const {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    fs::path folder_;
    std::vector<std::uint8_t> file_;
    LoggerImage image_;
};

TEST_F(StoreArchiveTest, SavesThenLeavesTheSameBytesUnchanged) {
    StoreOutcome first = StoreArchive(image_, folder_.string(), "a.dtf", false);
    EXPECT_EQ(first.status, StoreStatus::kSaved);
    EXPECT_EQ(Read(first.path), file_);
    StoreOutcome second = StoreArchive(image_, folder_.string(), "a.dtf", false);
    EXPECT_EQ(second.status, StoreStatus::kUnchanged);
    EXPECT_EQ(second.path, first.path);
}

TEST_F(StoreArchiveTest, KeepsADifferentFileAndTakesTheNextFreeName) {
    std::ofstream(folder_ / "a.dtf") << "someone else's data";
    std::ofstream(folder_ / "a-1.dtf") << "and more";
    StoreOutcome outcome = StoreArchive(image_, folder_.string(), "a.dtf", false);
    EXPECT_EQ(outcome.status, StoreStatus::kSaved);
    EXPECT_EQ(fs::path(outcome.path).filename(), "a-2.dtf");
    EXPECT_EQ(Read(folder_ / "a.dtf").size(), 19u);
    // Run again: the archive is found under the name it got.
    EXPECT_EQ(StoreArchive(image_, folder_.string(), "a.dtf", false).status,
              StoreStatus::kUnchanged);
}

TEST_F(StoreArchiveTest, ForceReplaces) {
    std::ofstream(folder_ / "a.dtf") << "old";
    StoreOutcome outcome = StoreArchive(image_, folder_.string(), "a.dtf", true);
    EXPECT_EQ(outcome.status, StoreStatus::kSaved);
    EXPECT_EQ(Read(folder_ / "a.dtf"), file_);
}

TEST_F(StoreArchiveTest, MissingFolderFails) {
    StoreOutcome outcome = StoreArchive(image_, (folder_ / "none").string(), "a.dtf", false);
    EXPECT_EQ(outcome.status, StoreStatus::kFailed);
    EXPECT_EQ(outcome.save.error, FileError::kFileNotFound);
}

}  // namespace
}  // namespace vs
