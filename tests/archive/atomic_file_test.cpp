/*
 * Checks that WriteFileAtomically either puts the complete new file in place or leaves the folder
 * as it was. The tests compare the target's bytes and also count the folder's entries, which would
 * show a temporary file left behind after success or failure.
 */
#include "archive/atomic_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "support/scratch_folder.h"

namespace fs = std::filesystem;

namespace vs {
namespace {

class AtomicWrite : public test::ScratchFolder {
protected:
    static std::vector<std::uint8_t> Read(const fs::path& path) { return ReadBytes(path); }
    static void Write(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
        WriteBytes(path, bytes);
    }
    std::size_t EntryCount() const { return Names().size(); }
};

TEST_F(AtomicWrite, ReplacesAnExistingFileWithTheNewBytes) {
    const fs::path path = folder_ / "a.dtf";
    // The old file is longer than the new one, so bytes left over from it would show up in the
    // comparison.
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
    // 65536 bytes against a limit of 4096: the write starts but cannot finish.
    const std::vector<std::uint8_t> bytes(64 * 1024, 0x55);

    // A file-size limit makes the write fail part way, as a full disk would.
    SaveResult result;
    {
        // The inner scope lifts the limit again before the results are checked.
        const test::ScopedFileSizeLimit small(4096);
        result = WriteFileAtomically(path.string(), bytes.data(), bytes.size());
    }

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
    // The system's own code tells a name already taken from other failures.
    EXPECT_EQ(result.systemError, EEXIST);
    EXPECT_EQ(Read(path), std::vector<std::uint8_t>{1});
    EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(AtomicWrite, MissingFolderIsReportedAsNotFound) {
    const std::vector<std::uint8_t> bytes{1};
    // The folder "no" is not created, so there is nowhere to put the file.
    const SaveResult result =
        WriteFileAtomically((folder_ / "no" / "a.dtf").string(), bytes.data(), bytes.size());
    EXPECT_EQ(result.error, FileError::kFileNotFound);
}

}  // namespace
}  // namespace vs
