// `vaultscan live`, `stop` and `launch` against the logger emulator, as a user types them, and
// the ways `launch` refuses before anything reaches the logger.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>

#include "cli_harness.h"

namespace vs::test {
namespace {

using nlohmann::json;

bool FolderEmpty(const std::filesystem::path& folder) {
    return std::filesystem::is_empty(folder);
}

// Runs `vaultscan` with its output thrown away, sends it `signal` after `afterMs` and returns
// its exit status (-1 when it did not end within five seconds of the signal).
int InterruptedStatus(const std::vector<std::string>& arguments, int signal, int afterMs) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd : {0, 1, 2})
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY,
                                         0);
    detail::SpawnArgs spawn(BinPath("vaultscan"), arguments, {});
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, spawn.args[0].c_str(), &actions, nullptr,
                                      spawn.argv.data(), spawn.envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
    ::kill(pid, signal);
    int raw = 0;
    for (int waited = 0; waited < 5000; waited += 10) {
        if (::waitpid(pid, &raw, WNOHANG) == pid)
            return detail::StatusOf(raw);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &raw, 0);
    return -1;
}

class CycleCommands : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveExecutable("vaultscan") || !HaveExecutable("vaultscan-emulator")) {
            GTEST_SKIP() << "vaultscan or vaultscan-emulator is not built";
        }
    }
    TempDir out_;
};

TEST_F(CycleCommands, LiveWritesOneJsonLinePerReadingAndLeavesTheLoggerReady) {
    Emulator logger({});
    ASSERT_FALSE(logger.Device().empty());
    const Outcome live = RunTool({"live", "--port", logger.Device(), "--count", "2", "--every",
                                  "0.2", "--json", "--tz", "Asia/Tokyo"});
    ASSERT_EQ(live.status, 0) << live.err;
    const std::vector<std::string> lines = Lines(live.out);
    ASSERT_EQ(lines.size(), 2u) << live.out;
    for (const std::string& line : lines) {
        const json reading = json::parse(line);
        EXPECT_TRUE(std::regex_match(reading["time"].get<std::string>(),
                                     std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\+09:00)")))
            << reading["time"];
        const json& values = reading["values"];
        ASSERT_GE(values.size(), 2u);
        for (const json& value : values) {
            EXPECT_TRUE(value["quantity"].is_string());
            EXPECT_TRUE(value["unit"].is_string());
            EXPECT_TRUE(value["value"].is_number()) << value;
        }
        EXPECT_EQ(values.front()["unit"], "°F");
        EXPECT_EQ(values.back()["quantity"], "Battery");
        EXPECT_GT(values.back()["value"].get<double>(), 0.0);
    }

    // The conversation was ended properly: the next command finds the logger at once.
    const Outcome table = RunTool({"live", "--port", logger.Device(), "--count", "2"}, {}, 20000);
    ASSERT_EQ(table.status, 0) << table.err;
    const std::vector<std::string> rows = Lines(table.out);
    ASSERT_EQ(rows.size(), 3u) << table.out;
    EXPECT_EQ(rows[0].rfind("Time ", 0), 0u);
    EXPECT_NE(rows[0].find("Battery (%)"), std::string::npos);
    EXPECT_EQ(rows[1].size(), rows[2].size());  // the columns keep their widths
}

TEST_F(CycleCommands, LiveEndsTheConversationOnASignal) {
    Emulator logger({});
    ASSERT_FALSE(logger.Device().empty());
    // Ctrl-C is the way to end a live view; the caller going away is reported as such.
    EXPECT_EQ(InterruptedStatus({"live", "--port", logger.Device()}, SIGINT, 1500), 0);
    EXPECT_EQ(InterruptedStatus({"live", "--port", logger.Device()}, SIGTERM, 1500), 143);
    const Outcome next = RunTool({"live", logger.Device(), "--count", "1"}, {}, 10000);
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(Lines(next.out).size(), 2u);
}

TEST_F(CycleCommands, LiveRefusesAnUnknownZoneBeforeContactingTheLogger) {
    const Outcome live = RunTool({"live", "--port", "/dev/null", "--tz", "Mars/Olympus"});
    EXPECT_EQ(live.status, 2);
    EXPECT_NE(live.err.find("Mars/Olympus"), std::string::npos);
}

TEST_F(CycleCommands, StopNeedsYesWithoutATerminal) {
    Emulator logger({});
    ASSERT_FALSE(logger.Device().empty());
    const Outcome refused = RunTool({"stop", "--port", logger.Device()});
    EXPECT_EQ(refused.status, 6);
    EXPECT_NE(refused.err.find("--yes"), std::string::npos);
    const Outcome stopped = RunTool({"stop", "--port", logger.Device(), "--yes"});
    EXPECT_EQ(stopped.status, 0) << stopped.err;
    EXPECT_NE(stopped.err.find("stopped recording"), std::string::npos);
    // A stopped logger still shows its readings.
    const Outcome live = RunTool({"live", "--port", logger.Device(), "--count", "1"}, {}, 10000);
    EXPECT_EQ(live.status, 0) << live.err;
}

TEST_F(CycleCommands, LaunchRefusesBeforeReadingTheLogger) {
    Emulator logger({});
    ASSERT_FALSE(logger.Device().empty());
    const std::string folder = out_.Path().string();
    struct Case {
        const char* name;
        std::vector<std::string> options;
        int status;
        const char* message;  // part of stderr
    };
    const Case cases[] = {
        {"missing folder", {"--out", out_ / "missing", "--yes"}, 4, "does not exist"},
        {"long description",
         {"--out", folder, "--description", std::string(41, 'x'), "--yes"},
         2,
         "at most 40"},
        {"zero interval", {"--out", folder, "--interval", "0", "--yes"}, 2, "--interval"},
        {"interval too long", {"--out", folder, "--interval", "10h", "--yes"}, 2, "--interval"},
        {"interval not a duration",
         {"--out", folder, "--interval", "often", "--yes"},
         2,
         "not a duration"},
        {"start in the past",
         {"--out", folder, "--start", "2001-01-01 00:00", "--yes"},
         2,
         "in the past"},
        {"start in the hour the clocks skip",
         {"--out", folder, "--tz", "Europe/Berlin", "--start", "2099-03-29 02:30", "--yes"},
         2,
         "--start: 2099-03-29 02:30 does not exist in Europe/Berlin"},
        {"start in the hour the clocks repeat",
         {"--out", folder, "--tz", "Europe/Berlin", "--start", "2099-10-25 02:30", "--yes"},
         2,
         "add its offset"},
        {"start and delay",
         {"--out", folder, "--start", "2099-01-01 00:00", "--delay", "1h", "--yes"},
         2,
         "excludes"},
        {"delay too long", {"--out", folder, "--delay", "100d", "--yes"}, 2, "--delay"},
        {"no such channel", {"--out", folder, "--channels", "0,4", "--yes"}, 2, "--channels"},
        {"wrap both ways", {"--out", folder, "--wrap", "--no-wrap", "--yes"}, 2, "excludes"},
        {"no terminal to confirm on", {"--out", folder}, 6, "--yes"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"launch", "--port", logger.Device()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Outcome launch = RunTool(args, {}, 20000);
        EXPECT_EQ(launch.status, c.status) << c.name << ": " << launch.err;
        EXPECT_NE(launch.err.find(c.message), std::string::npos) << c.name << ": " << launch.err;
        EXPECT_TRUE(FolderEmpty(out_.Path())) << c.name;
    }
}

TEST_F(CycleCommands, LaunchSavesEveryArchiveThenStartsTheNextDeploymentThatGetSees) {
    TempDir dump;
    Emulator logger({"--dump", dump.Path().string()});
    ASSERT_FALSE(logger.Device().empty());
    const Outcome launch = RunTool(
        {"launch", "--port", logger.Device(), "--out", out_.Path().string(), "--description",
         "Lake 2027", "--interval", "8s", "--delay", "10m", "--channels", "0-1", "--yes"});
    ASSERT_EQ(launch.status, 0) << launch.err;
    for (const char* shown : {"Archive      4", "Deployment   49", "Description  Lake 2027",
                              "Start delay  10m", "Interval     8s", "Channels     0, 1"})
        EXPECT_NE(launch.out.find(shown), std::string::npos) << shown << "\n" << launch.out;
    // The archive the new deployment overwrites was saved first, as the logger held it.
    EXPECT_EQ(ReadBytes(out_ / "41000123-41.dtf"), ReadBytes(dump / "archive-4.dtf"));

    TempDir again;
    const Outcome get =
        RunTool({"get", "--port", logger.Device(), "--out", again.Path().string(), "--json"});
    ASSERT_EQ(get.status, 0) << get.err;
    const json rows = json::parse(get.out)["archives"];
    EXPECT_EQ(rows[0]["archive"], 4);
    EXPECT_EQ(rows[0]["deployment"], 49);
    EXPECT_EQ(rows[0]["description"], "Lake 2027");
    EXPECT_EQ(rows[0]["points"], 0);
    EXPECT_EQ(rows[1]["deployment"], 48);

    // Archives already in the folder count as saved: a second launch goes on.
    const Outcome next =
        RunTool({"launch", "--port", logger.Device(), "--out", out_.Path().string(), "--yes"});
    ASSERT_EQ(next.status, 0) << next.err;
    EXPECT_NE(next.out.find("Deployment   50"), std::string::npos) << next.out;
    EXPECT_NE(next.out.find("Description  Lake 2027"), std::string::npos) << next.out;
}

TEST_F(CycleCommands, LaunchSendsNothingWhenAnArchiveCannotBeRead) {
    Emulator logger({"--wrong-header-checksum", "5"});
    ASSERT_FALSE(logger.Device().empty());
    const Outcome launch =
        RunTool({"launch", "--port", logger.Device(), "--out", out_.Path().string(), "--yes"});
    EXPECT_EQ(launch.status, 1) << launch.err;
    EXPECT_NE(launch.err.find("nothing was sent"), std::string::npos) << launch.err;
    TempDir elsewhere;
    const Outcome get =
        RunTool({"get", "--port", logger.Device(), "--out", elsewhere.Path().string(), "--json"});
    EXPECT_EQ(json::parse(get.out)["archives"][0]["deployment"], 48) << get.out;
}

// Ctrl-C twice and a SIGTERM while the launch parameters go out: every one waits, the 58
// bytes go out whole, and the launch stops once they have (without reading the new deployment
// back), with the status of the first signal.
TEST_F(CycleCommands, LaunchHoldsEveryStopSignalDuringTheUpload) {
    Emulator logger({"--memory", "8", "--upload-echo-ms", "40"});
    ASSERT_FALSE(logger.Device().empty());
    TempDir logs;
    BackgroundTool launch({"launch", "--port", logger.Device(), "--out", out_.Path().string(),
                           "--description", "Held", "--yes"},
                          logs / "out", logs / "err");
    ASSERT_TRUE(launch.Started());
    const auto waitFor = [&logs](const std::string& text) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (ReadText(logs / "err").find(text) == std::string::npos &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return ReadText(logs / "err").find(text) != std::string::npos;
    };
    ASSERT_TRUE(waitFor("sending the launch parameters; Ctrl-C and other stop signals wait"));
    launch.Signal(SIGINT);
    ASSERT_TRUE(waitFor("stopping once they are"));
    launch.Signal(SIGINT);
    launch.Signal(SIGTERM);
    EXPECT_EQ(launch.Wait(30000), 130) << ReadText(logs / "err");
    EXPECT_NE(ReadText(logs / "err")
                  .find("SIGINT came while the launch parameters were sent; "
                        "they were sent in full"),
              std::string::npos)
        << ReadText(logs / "err");

    TempDir again;
    const Outcome get =
        RunTool({"get", "--port", logger.Device(), "--out", again.Path().string(), "--json"});
    ASSERT_EQ(get.status, 0) << get.err;
    const json rows = json::parse(get.out)["archives"];
    EXPECT_EQ(rows[0]["description"], "Held");
    EXPECT_EQ(rows[1]["deployment"], 48);
}

// Every command that talks to the logger takes its port the same way, and says so when it is
// missing.
TEST(LoggerCommands, AMissingPortIsNamed) {
    if (!HaveExecutable("vaultscan"))
        GTEST_SKIP() << "vaultscan is not built";
    for (const char* command : {"get", "live", "stop", "launch"}) {
        const Outcome run = RunTool({command});
        EXPECT_EQ(run.status, 2) << command;
        EXPECT_NE(run.err.find(std::string("the port is missing: vaultscan ") + command + " PORT"),
                  std::string::npos)
            << run.err;
        const Outcome help = RunTool({command, "--help"});
        EXPECT_NE(help.out.find("  -p,--port PORT  "), std::string::npos) << help.out;
    }
}

}  // namespace
}  // namespace vs::test
