/*
 * Checks how a recorded file is judged against what is on disk now. Every case uses a record of
 * the same archive and varies just the path, so the answer depends on what lies there: the same
 * bytes, other bytes, something that is no file, or nothing.
 */
#include "library/recorded_file.h"

#include <gtest/gtest.h>

#include <fstream>

#include "library/library_fixture.h"

namespace vs {
namespace {

using RecordedFile = test::LibraryFolder;

TEST_F(RecordedFile, IsUnchangedOnlyWithTheRecordedBytes) {
    const BuiltArchive built = BuildArchive(test::UnwrappedPlan(16384, 0x07, 100));
    const std::vector<std::uint8_t> bytes = built.File();
    auto write = [this](const std::string& name, const std::vector<std::uint8_t>& content) {
        std::ofstream(PathIn(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(content.data()),
                   static_cast<long>(content.size()));
    };
    std::vector<std::uint8_t> spoilt = bytes;
    spoilt[300] ^= 1;  // same length, other bytes
    write("same.dtf", bytes);
    write("spoilt.dtf", spoilt);
    // One byte short, so here the length differs as well as the digest.
    write("shorter.dtf", {bytes.begin(), bytes.end() - 1});
    std::filesystem::create_directory(PathIn("folder.dtf"));

    const auto image = test::LoadBuilt(built);
    // A folder in the file's place counts as changed, since something is there. The last path goes
    // through a regular file as if it were a folder; the system reports that with a different
    // error from a plain missing name, and both must count as missing.
    const std::pair<const char*, RecordedFileState> cases[] = {
        {"same.dtf", RecordedFileState::kUnchanged},
        {"spoilt.dtf", RecordedFileState::kChanged},
        {"shorter.dtf", RecordedFileState::kChanged},
        {"folder.dtf", RecordedFileState::kChanged},
        {"gone.dtf", RecordedFileState::kMissing},
        {"same.dtf/below.dtf", RecordedFileState::kMissing},
    };
    for (const auto& [name, state] : cases) {
        const ArchiveRecord record = RecordOfAddedFile(*image, PathIn(name));
        EXPECT_EQ(StateOfRecordedFile(record), state) << name;
    }
}

}  // namespace
}  // namespace vs
