// What get finds already saved in its output folder.
#include "archive/folder_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "image/archive_builder.h"
#include "image/header_layout.h"
#include "support/image_fixtures.h"

namespace vs {
namespace {

namespace fs = std::filesystem;

// A ring saved without an end marker or with one off the sample grid is found again like
// any other archive, so that the next get neither reads it again nor saves it twice.
TEST(FolderArchives, FindsEveryArchiveAReaderReads) {
    const fs::path folder = fs::temp_directory_path() / ("vs-folder-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);

    ArchivePlan plan = test::WrappedPlan(8192, 0x07, 2, 10);
    BuiltArchive unmarked = BuildArchive(plan);
    unmarked.memory[unmarked.endMarker] = 0x11;
    plan.wrapMarker += 1;
    plan.deployment = 2;
    const BuiltArchive offGrid = BuildArchive(plan);
    const BuiltArchive* archives[] = {&unmarked, &offGrid};
    for (const BuiltArchive* archive : archives) {
        const std::vector<std::uint8_t> file = archive->File();
        std::ofstream(folder / ("d" + std::to_string(archive->memory[185]) + ".dtf"),
                      std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<long>(file.size()));
    }

    const FolderArchives known(folder.string());
    for (const BuiltArchive* archive : archives) {
        LoggerImage header;
        std::copy_n(archive->memory.begin(), header::kBlockSize, header.HeaderCopy());
        const std::vector<FolderArchives::Candidate> found = known.Candidates(header);
        ASSERT_EQ(found.size(), 1u) << "deployment " << int{archive->memory[185]};
        EXPECT_EQ(found[0].path,
                  (folder / ("d" + std::to_string(archive->memory[185]) + ".dtf")).string());
        EXPECT_EQ(found[0].bytes, archive->File());
        EXPECT_TRUE(std::equal(found[0].image->Data(),
                               found[0].image->Data() + found[0].image->UsedLength(),
                               archive->memory.begin()));
    }
    fs::remove_all(folder);
}

}  // namespace
}  // namespace vs
