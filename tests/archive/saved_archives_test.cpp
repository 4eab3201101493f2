#include "archive/saved_archives.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "archive/archive_saving.h"
#include "image/archive_builder.h"
#include "support/image_fixtures.h"

namespace fs = std::filesystem;

namespace vs {
namespace {

std::unique_ptr<LoggerImage> Archive(std::uint16_t deployment) {
    ArchivePlan plan;
    plan.deployment = deployment;
    return test::LoadBuilt(BuildArchive(plan));
}

class SavedInThisSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("vs-saved-" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }
    std::string Save(const LoggerImage& image, const char* name) {
        const std::string path = (folder_ / name).string();
        EXPECT_EQ(SaveArchive(image, path).error, FileError::kNone);
        record_.Record(image, path);
        return path;
    }

    fs::path folder_;
    SavedInThisSession record_;
};

// A copy counts while its file holds the archive's bytes, and only then.
TEST_F(SavedInThisSessionTest, ACopyCountsWhileItsFileHoldsTheArchive) {
    const auto first = Archive(1);
    const auto second = Archive(2);
    EXPECT_FALSE(record_.SavedCopy(*first));
    const std::string path = Save(*first, "a.dtf");
    EXPECT_EQ(record_.SavedCopy(*first), path);
    EXPECT_FALSE(record_.SavedCopy(*second));
    // The same bytes read again later are the same archive.
    EXPECT_EQ(record_.SavedCopy(*Archive(1)), path);

    std::ofstream(path, std::ios::app) << 'x';  // changed: no longer a copy
    EXPECT_FALSE(record_.SavedCopy(*first));
    const std::string again = Save(*first, "b.dtf");
    EXPECT_EQ(record_.SavedCopy(*first), again);
    fs::remove(again);  // deleted
    EXPECT_FALSE(record_.SavedCopy(*first));
}

// A file written over with another archive is that archive's copy, not the first one's.
TEST_F(SavedInThisSessionTest, AFileWrittenOverBelongsToItsNewArchive) {
    const auto first = Archive(1);
    const auto second = Archive(2);
    Save(*first, "a.dtf");
    const std::string path = Save(*second, "a.dtf");
    EXPECT_FALSE(record_.SavedCopy(*first));
    EXPECT_EQ(record_.SavedCopy(*second), path);
}

}  // namespace
}  // namespace vs
