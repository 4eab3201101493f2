// The archive library as `vaultscan get` uses it, against the logger emulator: every saved
// file recorded, why each row was read or skipped, a library that cannot be used reported
// without failing the download, two downloads recording into one library at once, and a
// deployment the logger sends for two archives shown in words.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "cli_harness.h"
#include "library/archive_library.h"

namespace vs::test {
namespace {

using nlohmann::json;

class LibraryCommands : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveExecutable("vaultscan") || !HaveExecutable("vaultscan-emulator"))
            GTEST_SKIP() << "vaultscan or vaultscan-emulator is not built";
    }
    static Outcome Get(const Emulator& logger, const std::string& out, const std::string& library,
                       const std::vector<std::string>& more = {}) {
        std::vector<std::string> arguments = {"get", "--port",    logger.Device(), "--out",
                                              out,   "--library", library};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return RunTool(arguments);
    }
    static std::vector<ArchiveRecord> Records(const std::string& library) {
        ArchiveLibrary opened;
        EXPECT_TRUE(opened.Open(library).Ok());
        std::vector<ArchiveRecord> records;
        EXPECT_TRUE(opened.List({}, records).Ok());
        return records;
    }
    TempDir work_;
};

TEST_F(LibraryCommands, ARepeatRunSaysWhyEachRowWasReadOrSkipped) {
    Emulator logger({"--memory", "8"});
    ASSERT_FALSE(logger.Device().empty());
    const std::string library = work_ / "library.sqlite";
    std::filesystem::create_directory(work_ / "out");
    const Outcome first = Get(logger, work_ / "out", library);
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_NE(first.out.find("read: current archive"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("read: no copy in the folder"), std::string::npos);

    const Outcome repeat = Get(logger, work_ / "out", library, {"--json"});
    ASSERT_EQ(repeat.status, 0) << repeat.err;
    const json result = json::parse(repeat.out);
    EXPECT_EQ(result["library"], json({{"file", library}, {"updated", true}}));
    for (const json& row : result["archives"]) {
        SCOPED_TRACE(row.dump());
        const bool current = row["row"] == 0;
        EXPECT_EQ(row["status"], "unchanged");
        EXPECT_EQ(row["checked"], "every block");
        EXPECT_EQ(row["read_because"], current ? json("current archive") : json(nullptr));
        EXPECT_EQ(row["skipped_because"],
                  current ? json(nullptr) : json("proven copy in the folder"));
    }
    EXPECT_EQ(Records(library).size(), 8u);
}

// A library that cannot be opened: every archive is read in full and saved, `get` exits 0 and
// says the library was not updated.
TEST_F(LibraryCommands, ALibraryThatCannotBeOpenedLeavesTheSavesAlone) {
    Emulator logger({"--memory", "8"});
    ASSERT_FALSE(logger.Device().empty());
    std::filesystem::create_directory(work_ / "out");
    std::filesystem::create_directory(work_ / "not-a-file");
    for (const char* run : {"first", "repeat"}) {
        SCOPED_TRACE(run);
        const Outcome get = Get(logger, work_ / "out", work_ / "not-a-file", {"--json"});
        EXPECT_EQ(get.status, 0) << get.err;
        EXPECT_NE(get.err.find("vaultscan: the archive library was not updated"), std::string::npos)
            << get.err;
        const json result = json::parse(get.out);
        EXPECT_EQ(result["library"]["updated"], false);
        EXPECT_TRUE(result["library"]["error"].is_string());
        for (const json& row : result["archives"]) {
            EXPECT_NE(row["status"], "not-saved") << row.dump();
            EXPECT_TRUE(row["skipped_because"].is_null()) << row.dump();
        }
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(work_ / "out"),
                            std::filesystem::directory_iterator()),
              8);
}

// Two loggers on two ports, downloaded at the same time into one library: every file of both
// is recorded, and neither download reports a problem with the library.
TEST_F(LibraryCommands, TwoDownloadsAtOnceLoseNoRecord) {
    Emulator first({"--memory", "8", "--serial", "41000001"});
    Emulator second({"--memory", "8", "--serial", "41000002"});
    ASSERT_FALSE(first.Device().empty());
    ASSERT_FALSE(second.Device().empty());
    const std::string library = work_ / "library.sqlite";
    std::filesystem::create_directory(work_ / "a");
    std::filesystem::create_directory(work_ / "b");
    Outcome a;
    Outcome b;
    std::thread other([&] { b = Get(second, work_ / "b", library, {"--json"}); });
    a = Get(first, work_ / "a", library, {"--json"});
    other.join();
    for (const Outcome* run : {&a, &b}) {
        ASSERT_EQ(run->status, 0) << run->err;
        EXPECT_EQ(json::parse(run->out)["library"]["updated"], true) << run->err;
    }
    std::set<std::string> paths;
    std::set<std::uint32_t> serials;
    for (const ArchiveRecord& record : Records(library)) {
        paths.insert(record.path);
        serials.insert(record.serial);
    }
    EXPECT_EQ(paths.size(), 16u);
    EXPECT_EQ(serials, (std::set<std::uint32_t>{41000001, 41000002}));
}

TEST_F(LibraryCommands, ADeploymentSentForTwoArchivesIsShownInWords) {
    Emulator logger({"--memory", "8", "--duplicate-archive", "6=5"});
    ASSERT_FALSE(logger.Device().empty());
    const Outcome get = Get(logger, work_.Path(), work_ / "library.sqlite");
    EXPECT_EQ(get.status, 1) << get.err;
    EXPECT_NE(get.out.find("Error: 36"), std::string::npos) << get.out;
    EXPECT_NE(get.out.find("for archive 6 and again for archive 5"), std::string::npos) << get.out;
}

}  // namespace
}  // namespace vs::test
