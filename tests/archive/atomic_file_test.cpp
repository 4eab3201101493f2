#include "archive/atomic_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace fs = std::filesystem;

namespace vs {
namespace {

class AtomicWrite : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("vs-save-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    static std::vector<std::uint8_t> Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static void Write(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    }
    std::size_t EntryCount() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder_), {}));
    }

    fs::path folder_;
};

TEST_F(AtomicWrite, ReplacesAnExistingFileWithTheNewBytes) {
    const fs::path path = folder_ / "a.dtf";
    Write(path, {1, 2, 3, 4, 5, 6});
    const std::vector<std::uint8_t> bytes{9, 8, 7};
    EXPECT_TRUE(WriteFileAtomically(path.string(), bytes.data(), bytes.size()).Ok());
    EXPECT_EQ(Read(path), bytes);
    EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(AtomicWrite, FailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
    const fs::path path = folder_ / "a.dtf";
    const std::vector<std::uint8_t> old{1, 2, 3};
    Write(path, old);
    const std::vector<std::uint8_t> bytes(64 * 1024, 0x55);

    // A file-size limit makes the write fail part way, as a full disk would.
    struct rlimit saved {};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    auto* previous = ::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &small);
    const SaveResult result = WriteFileAtomically(path.string(), bytes.data(), bytes.size());
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, previous);

    EXPECT_EQ(result.error, FileError::kDiskFull);
    EXPECT_EQ(Read(path), old);
    EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(AtomicWrite, NeverModeLeavesAnExistingFileAlone) {
    const fs::path path = folder_ / "a.dtf";
    Write(path, {1});
    const std::vector<std::uint8_t> bytes{2, 2};
    const SaveResult result =
        WriteFileAtomically(path.string(), bytes.data(), bytes.size(), Overwrite::kNever);
    EXPECT_FALSE(result.Ok());
    EXPECT_EQ(result.systemError, EEXIST);
    EXPECT_EQ(Read(path), std::vector<std::uint8_t>{1});
    EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(AtomicWrite, MissingFolderIsReportedAsNotFound) {
    const std::vector<std::uint8_t> bytes{1};
    const SaveResult result =
        WriteFileAtomically((folder_ / "no" / "a.dtf").string(), bytes.data(), bytes.size());
    EXPECT_EQ(result.error, FileError::kFileNotFound);
}

}  // namespace
}  // namespace vs
