// `vaultscan live` where its readings cannot go (a reader that leaves, a full disk) or its
// logger leaves, and what its readings say, against the logger emulator.
#include <gtest/gtest.h>

#include <thread>

#include <nlohmann/json.hpp>

#include "cli_harness.h"

namespace vs::test {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

class LiveCommand : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveExecutable("vaultscan") || !HaveExecutable("vaultscan-emulator")) {
            GTEST_SKIP() << "vaultscan or vaultscan-emulator is not built";
        }
    }
};

// `vaultscan live --json | head -1`: the reader takes one line and goes. The next reading
// finds the pipe closed, and the logger's session is ended all the same; this logger never
// falls back to 1200 baud by itself, so the next command finds it only if it was.
TEST_F(LiveCommand, AReaderThatLeavesEndsTheConversationProperly) {
    Emulator logger({"--idle-reset-ms", "0"});
    ASSERT_FALSE(logger.Device().empty());
    int outPipe[2];
    int errPipe[2];
    ASSERT_EQ(::pipe2(outPipe, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(errPipe, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    detail::SpawnArgs spawn(BinPath("vaultscan"),
                            {"live", logger.Device(), "--json", "--every", "0.2"}, {});
    pid_t pid = -1;
    ASSERT_EQ(::posix_spawn(&pid, spawn.args[0].c_str(), &actions, nullptr, spawn.argv.data(),
                            spawn.envp.data()),
              0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    std::string first;
    for (char c = 0; c != '\n' && ::read(outPipe[0], &c, 1) == 1;)
        first += c;
    ::close(outPipe[0]);
    EXPECT_NO_THROW(json::parse(first)) << first;

    int raw = 0;
    bool ended = false;
    for (const auto start = Clock::now(); !ended && Clock::now() - start < std::chrono::seconds(10);
         std::this_thread::sleep_for(std::chrono::milliseconds(10)))
        ended = ::waitpid(pid, &raw, WNOHANG) == pid;
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &raw, 0);
    }
    std::string err(4096, '\0');
    err.resize(
        static_cast<std::size_t>(std::max<ssize_t>(0, ::read(errPipe[0], err.data(), 4096))));
    ::close(errPipe[0]);
    ASSERT_TRUE(ended) << "still running after its reader left";
    EXPECT_EQ(detail::StatusOf(raw), 4) << err;
    EXPECT_NE(err.find("vaultscan: cannot write to standard output: Broken pipe"),
              std::string::npos)
        << err;

    const Outcome next = RunTool({"live", logger.Device(), "--count", "1"}, {}, 10000);
    EXPECT_EQ(next.status, 0) << next.err;
}

TEST_F(LiveCommand, ReadingsThatCannotBeWrittenEndTheConversationWithStatus4) {
    Emulator logger({"--idle-reset-ms", "0"});
    ASSERT_FALSE(logger.Device().empty());
    const Outcome full = RunWithStreams({"live", logger.Device(), "--json", "--every", "0.1"},
                                        {.input = "/dev/null", .output = "/dev/full"}, {}, 20000);
    EXPECT_EQ(full.status, 4) << full.err;
    EXPECT_NE(full.err.find("cannot write to standard output: No space left on device"),
              std::string::npos)
        << full.err;
    EXPECT_EQ(RunTool({"live", logger.Device(), "--count", "1"}, {}, 10000).status, 0);
}

// A logger that goes (its cable pulled: the emulator's terminal closes) is noticed at once,
// also in the middle of a long interval, in the words `get` uses for a missing device.
TEST_F(LiveCommand, ALoggerThatGoesIsNoticedWithinTwoSeconds) {
    auto logger = std::make_unique<Emulator>(std::vector<std::string>{});
    ASSERT_FALSE(logger->Device().empty());
    const std::string device = logger->Device();
    Outcome live;
    std::thread run([&] { live = RunTool({"live", device, "--every", "30"}, {}, 20000); });
    // The first reading is out once the header line and one row are.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    const auto gone = Clock::now();
    logger.reset();
    run.join();
    const auto noticed = Clock::now() - gone;
    EXPECT_LT(noticed, std::chrono::seconds(2));
    EXPECT_EQ(live.status, 3) << live.err;
    EXPECT_NE(live.err.find("vaultscan: no reading: no such device: " + device +
                            " (is the adapter plugged in?)"),
              std::string::npos)
        << live.err;
    EXPECT_EQ(live.err.find("did not end the conversation"), std::string::npos) << live.err;
}

// Each value names its column and the channels it is made from, as `stats` does.
TEST_F(LiveCommand, JsonNamesEachValuesColumnAndChannels) {
    Emulator logger({});
    ASSERT_FALSE(logger.Device().empty());
    const Outcome live = RunTool({"live", logger.Device(), "--count", "1", "--json"}, {}, 10000);
    ASSERT_EQ(live.status, 0) << live.err;
    const json values = json::parse(live.out)["values"];
    ASSERT_FALSE(values.empty());
    for (const json& value : values) {
        const std::string column = value["column"];
        EXPECT_EQ(column.rfind(value["quantity"].get<std::string>() + " (", 0), 0u) << value;
        EXPECT_TRUE(value["channels"].is_array()) << value;
        EXPECT_FALSE(value["channels"].empty()) << value;
    }
    EXPECT_EQ(values.front()["column"], "Temperature (°F)");
    EXPECT_EQ(values.front()["channels"], json::array({0}));
}

// On a terminal whose TERM says it knows no escape codes, the readings come as plain lines.
TEST_F(LiveCommand, ADumbTerminalGetsNoEscapeCodes) {
    Emulator logger({});
    ASSERT_FALSE(logger.Device().empty());
    for (const char* term : {"TERM=dumb", "TERM=xterm"}) {
        SCOPED_TRACE(term);
        const TerminalRun run = RunOnOwnTerminal(
            [&](const std::string&) {
                return std::vector<std::string>{"live", logger.Device(), "--count",
                                                "2",    "--every",       "0.2"};
            },
            {term});
        EXPECT_EQ(run.outcome.status, 0) << run.outcome.out;
        const bool escapes = run.outcome.out.find('\033') != std::string::npos;
        EXPECT_EQ(escapes, std::string(term) != "TERM=dumb") << run.outcome.out;
    }
}

TEST_F(LiveCommand, AnIntervalThatIsNoNumberIsRefused) {
    for (const char* every : {"nan", "NaN", "-nan"}) {
        const Outcome live = RunTool({"live", "/dev/null", "--every", every});
        EXPECT_EQ(live.status, 2) << every;
        EXPECT_NE(live.err.find(std::string("--every: ") + every + " is not a number"),
                  std::string::npos)
            << live.err;
    }
}

}  // namespace
}  // namespace vs::test
