/*
 * Checks how an archive is stored under a wanted name when that name is free, holds the same
 * bytes, holds something else, or lies in a folder that does not exist. The fixture builds a small
 * archive, keeps its file bytes in file_ and loads them into image_; the tests store image_ and
 * compare what lands on disk with file_.
 */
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

class StoreArchiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep tests that run side by side out of each other's
        // folder.
        folder_ = fs::temp_directory_path() /
                  ("vs-store-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run with the same process id may have left, since a leftover
        // a.dtf would change the outcome.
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
        // A file that cannot be opened reads as empty, so a comparison with file_ fails instead of
        // crashing.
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
    // The unnamed stream is closed at the end of its statement, so the text is on disk before
    // StoreArchive looks at it.
    std::ofstream(folder_ / "a.dtf") << "someone else's data";
    std::ofstream(folder_ / "a-1.dtf") << "and more";
    StoreOutcome outcome = StoreArchive(image_, folder_.string(), "a.dtf", false);
    EXPECT_EQ(outcome.status, StoreStatus::kSaved);
    EXPECT_EQ(fs::path(outcome.path).filename(), "a-2.dtf");
    // The 19 bytes are the length of the text written above: the file in the way was not touched.
    EXPECT_EQ(Read(folder_ / "a.dtf").size(), 19u);
    // Run again: the archive is found under the name it got.
    EXPECT_EQ(StoreArchive(image_, folder_.string(), "a.dtf", false).status,
              StoreStatus::kUnchanged);
}

TEST_F(StoreArchiveTest, ForceReplaces) {
    std::ofstream(folder_ / "a.dtf") << "old";
    // The last argument forces the store: the archive takes a.dtf itself instead of moving on to a
    // numbered name.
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
