// `vaultscan get` stopped by a signal, run again over what it saved before, and saving into a
// folder that holds odd things. The emulator says when it sends a block, so that a signal
// lands at a known point of the download instead of after a guessed sleep.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "cli_harness.h"

namespace vs::test {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

std::set<std::string> FileNames(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

class GetInterrupted : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveExecutable("vaultscan") || !HaveExecutable("vaultscan-emulator"))
            GTEST_SKIP() << "vaultscan or vaultscan-emulator is not built";
    }
    // A paced 8 KB logger, so that a download takes long enough to be interrupted.
    std::vector<std::string> LoggerArguments(const std::vector<std::string>& more = {}) const {
        std::vector<std::string> arguments = {"--memory",          "8",      "--pace",
                                              "--announce-blocks", "--dump", dump_.Path().string()};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return arguments;
    }
    std::vector<std::string> Get(const Emulator& logger,
                                 const std::vector<std::string>& more = {}) const {
        std::vector<std::string> arguments = {
            "get",       "--port", logger.Device(),         "--out",
            out_.Path(), "--name", "archive-{archive}.dtf", "--json"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return arguments;
    }
    TempDir dump_;
    TempDir out_;
    TempDir logs_;
};

// The logger's current archive is 3; rows 0, 1, 2 hold archives 3, 2, 1 and row 3 archive 0,
// a full memory of 32 blocks. The signal comes while its third block is on the line.
struct SignalCase {
    const char* name;
    int signal;
    int exitStatus;
};

class GetStoppedBySignal : public GetInterrupted,
                           public ::testing::WithParamInterface<SignalCase> {};

TEST_P(GetStoppedBySignal, EndsTheSessionKeepsWhatWasSavedAndSaysSo) {
    const SignalCase& c = GetParam();
    Emulator logger(LoggerArguments());
    ASSERT_FALSE(logger.Device().empty());
    BackgroundTool get(Get(logger), logs_ / "out", logs_ / "err");
    ASSERT_TRUE(get.Started());
    ASSERT_TRUE(logger.WaitForLine("archive 0 block 2"));
    get.Signal(c.signal);
    const auto signalled = Clock::now();
    const int status = get.Wait(10000);
    const auto took = Clock::now() - signalled;

    EXPECT_EQ(status, c.exitStatus) << ReadText(logs_ / "err");
    EXPECT_LT(took, std::chrono::seconds(3));
    const std::string err = ReadText(logs_ / "err");
    EXPECT_NE(err.find(std::string("stopped by ") + c.name +
                       ": rows 0, 1 and 2 in the folder, rows 3, 4, 5, 6 and 7 not saved"),
              std::string::npos)
        << err;
    const json result = json::parse(ReadText(logs_ / "out"), nullptr, false);
    ASSERT_FALSE(result.is_discarded()) << ReadText(logs_ / "out");
    EXPECT_EQ(result["result"], 33);
    EXPECT_TRUE(result.contains("error"));
    for (std::size_t k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(result["archives"][k]["status"], k < 3 ? "saved" : "not-read");
        EXPECT_EQ(result["archives"][k]["result"], k < 3 ? json(0) : json(nullptr));
    }
    // Saved: exactly the three archives read, byte for byte, and no temporary file.
    EXPECT_EQ(FileNames(out_.Path()),
              (std::set<std::string>{"archive-1.dtf", "archive-2.dtf", "archive-3.dtf"}));
    for (const char* name : {"archive-1.dtf", "archive-2.dtf", "archive-3.dtf"})
        EXPECT_EQ(ReadBytes(out_ / name), ReadBytes(dump_ / name)) << name;

    // The logger was left ready: the next run reads it at once, saving the rest.
    const auto start = Clock::now();
    const Outcome again = RunTool(Get(logger), {}, 60000);
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(30));
    EXPECT_EQ(FileNames(out_.Path()).size(), 8u);
}

INSTANTIATE_TEST_SUITE_P(Signals, GetStoppedBySignal,
                         ::testing::Values(SignalCase{"SIGINT", SIGINT, 130},
                                           SignalCase{"SIGTERM", SIGTERM, 143},
                                           SignalCase{"SIGHUP", SIGHUP, 129}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GetInterrupted, ASecondInterruptExitsAtOnceLeavingNoTemporaryFile) {
    Emulator logger(LoggerArguments());
    ASSERT_FALSE(logger.Device().empty());
    BackgroundTool get(Get(logger), logs_ / "out", logs_ / "err");
    ASSERT_TRUE(get.Started());
    ASSERT_TRUE(logger.WaitForLine("archive 2 block 5"));
    get.Signal(SIGINT);
    // Two signals sent together may arrive as one: the second goes once the first was heard.
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (ReadText(logs_ / "err").find("press Ctrl-C again") == std::string::npos &&
           Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    get.Signal(SIGINT);
    const auto signalled = Clock::now();
    EXPECT_EQ(get.Wait(10000), 130);
    EXPECT_LT(Clock::now() - signalled, std::chrono::milliseconds(500));
    for (const std::string& name : FileNames(out_.Path())) {
        EXPECT_NE(name.front(), '.') << "a temporary file was left: " << name;
        EXPECT_EQ(ReadBytes(out_ / name), ReadBytes(dump_ / name)) << name;
    }
}

// The folder goes away in the middle of row 3 (a file now stands at its path): rows 0 to 2
// were saved before and stay, the rest are not saved, each with the reason, and the exit
// status is 4.
TEST_F(GetInterrupted, AFolderLostMidRunKeepsTheEarlierSaves) {
    Emulator logger(LoggerArguments());
    ASSERT_FALSE(logger.Device().empty());
    BackgroundTool get(Get(logger), logs_ / "out", logs_ / "err");
    ASSERT_TRUE(get.Started());
    ASSERT_TRUE(logger.WaitForLine("archive 0 block 2"));
    const std::string moved = out_.Path().string() + ".moved";
    std::filesystem::rename(out_.Path(), moved);
    { std::ofstream(out_.Path()) << "not a folder"; }
    const int status = get.Wait(60000);
    std::filesystem::remove(out_.Path());
    std::filesystem::rename(moved, out_.Path());  // for TempDir to clean up

    EXPECT_EQ(status, 4) << ReadText(logs_ / "err");
    const json result = json::parse(ReadText(logs_ / "out"), nullptr, false);
    ASSERT_FALSE(result.is_discarded()) << ReadText(logs_ / "out");
    EXPECT_EQ(result["result"], 34);
    EXPECT_NE(result.value("error", "").find("the folder takes no more files"), std::string::npos)
        << result.value("error", "");
    // Once the folder takes no more files, the rest of the logger is not read for nothing.
    for (std::size_t k = 0; k < 8; ++k) {
        const json& row = result["archives"][k];
        SCOPED_TRACE(row.dump());
        EXPECT_EQ(row["status"], k < 3 ? "saved" : k == 3 ? "not-saved" : "not-read");
        EXPECT_EQ(row.contains("error"), k == 3);
    }
    EXPECT_EQ(FileNames(out_.Path()),
              (std::set<std::string>{"archive-1.dtf", "archive-2.dtf", "archive-3.dtf"}));
}

// A repeat run over an unchanged logger asks only for the headers of the archives the folder
// holds (all but the current one, which is read again); --all reads everything.
TEST_F(GetInterrupted, ARepeatRunReadsOnlyWhatIsNew) {
    const auto sentFor = [&](const std::vector<std::string>& more, Outcome& run) {
        const std::string stats = logs_ / "stats.json";
        {
            Emulator logger({"--memory", "8", "--dump", dump_.Path().string(), "--stats", stats});
            EXPECT_FALSE(logger.Device().empty());
            run = RunTool(Get(logger, more));
        }
        const json counters = json::parse(ReadText(stats), nullptr, false);
        return counters.is_discarded() ? 0u : counters["bytesSent"].get<std::uint64_t>();
    };
    Outcome first;
    const std::uint64_t firstSent = sentFor({}, first);
    ASSERT_EQ(first.status, 0) << first.err;
    std::map<std::string, std::filesystem::file_time_type> written;
    for (const std::string& name : FileNames(out_.Path()))
        written[name] = std::filesystem::last_write_time(out_ / name);

    Outcome repeat;
    const std::uint64_t repeatSent = sentFor({}, repeat);
    EXPECT_EQ(repeat.status, 0) << repeat.err;
    const json result = json::parse(repeat.out, nullptr, false);
    ASSERT_FALSE(result.is_discarded()) << repeat.out;
    for (const json& row : result["archives"])
        EXPECT_EQ(row["status"], "unchanged") << row.dump();
    EXPECT_LT(repeatSent * 3, firstSent) << "first " << firstSent << ", repeat " << repeatSent;
    for (const auto& [name, time] : written)
        EXPECT_EQ(std::filesystem::last_write_time(out_ / name), time) << name;
    EXPECT_EQ(FileNames(out_.Path()).size(), written.size());

    Outcome all;
    const std::uint64_t allSent = sentFor({"--all"}, all);
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(allSent, firstSent);
}

// What stands at an archive's file name is compared with it only when it is a regular file;
// anything else (here a FIFO, a link to /dev/zero, a folder) counts as different and the
// archive goes to the next free name. A 2 GB file of the same name costs nothing to compare.
TEST_F(GetInterrupted, OddThingsInTheFolderAreLeftAloneAndNeverBlock) {
    ASSERT_EQ(::mkfifo((out_ / "archive-3.dtf").c_str(), 0644), 0);
    std::filesystem::create_symlink("/dev/zero", out_ / "archive-2.dtf");
    std::filesystem::create_directory(out_ / "archive-1.dtf");
    { std::ofstream big(out_ / "archive-0.dtf"); }
    std::filesystem::resize_file(out_ / "archive-0.dtf", 2ull << 30);
    Outcome run;
    {
        Emulator logger({"--memory", "8", "--dump", dump_.Path().string()});
        ASSERT_FALSE(logger.Device().empty());
        for (const bool all : {false, true}) {
            SCOPED_TRACE(all ? "--all" : "repeat");
            run = RunTool(
                Get(logger, all ? std::vector<std::string>{"--all"} : std::vector<std::string>{}),
                {}, 60000);
            ASSERT_NE(run.status, -1) << "get hung";
            EXPECT_EQ(run.status, 0) << run.err;
        }
    }
    for (int archive : {0, 1, 2, 3}) {
        const std::string moved = "archive-" + std::to_string(archive) + "-1.dtf";
        EXPECT_EQ(ReadBytes(out_ / moved),
                  ReadBytes(dump_ / ("archive-" + std::to_string(archive) + ".dtf")))
            << moved;
    }
    struct stat info {};
    ASSERT_EQ(::lstat((out_ / "archive-3.dtf").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_TRUE(std::filesystem::is_symlink(out_ / "archive-2.dtf"));
    EXPECT_TRUE(std::filesystem::is_directory(out_ / "archive-1.dtf"));
    EXPECT_EQ(std::filesystem::file_size(out_ / "archive-0.dtf"), 2ull << 30);
}

}  // namespace
}  // namespace vs::test
