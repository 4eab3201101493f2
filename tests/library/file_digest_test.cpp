/*
 * Checks the digest against published SHA-256 values, then the digest of a file against that of
 * the same bytes in memory. The rest makes sure that things which cannot be an archive give a
 * failed result instead of blocking or reading without end.
 */
#include "library/file_digest.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "library/library_fixture.h"

namespace vs {
namespace {

TEST(FileDigestTest, IsTheStandardSha256) {
    const std::string abc = "abc";
    EXPECT_EQ(Sha256Text({reinterpret_cast<const std::uint8_t*>(abc.data()), abc.size()}),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(Sha256Text({}), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

using ArchiveFileDigest = test::LibraryFolder;

TEST_F(ArchiveFileDigest, OfARegularFileThatCanBeAnArchive) {
    const std::vector<std::uint8_t> bytes(5000, 0x5A);
    // The stream is a temporary, so it is closed and its bytes written out by the end of this
    // statement, before the digest reads the file.
    std::ofstream(PathIn("a.dtf"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    const FileDigest digest = Sha256OfArchiveFile(PathIn("a.dtf"));
    EXPECT_EQ(digest.sha256, Sha256Text(bytes));
    EXPECT_EQ(digest.length, 5000u);
}

TEST_F(ArchiveFileDigest, NoneForWhatCannotBeAnArchive) {
    std::filesystem::create_directory(PathIn("folder"));
    ASSERT_EQ(::mkfifo(PathIn("fifo").c_str(), 0600), 0);  // opening it must not wait
    // One byte more than 64 KiB (65536).
    std::ofstream(PathIn("long.dtf"), std::ios::binary) << std::string(65537, 'x');
    for (const char* name : {"folder", "fifo", "long.dtf", "missing.dtf"})
        EXPECT_FALSE(Sha256OfArchiveFile(PathIn(name)).Ok()) << name;
    // A device that never reaches an end, so reading it to the end would hang.
    EXPECT_FALSE(Sha256OfArchiveFile("/dev/zero").Ok());
}

}  // namespace
}  // namespace vs
