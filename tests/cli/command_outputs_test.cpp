// Where the commands' outputs go and what they look like, run as a user runs them: one JSON
// shape, standard input as a file, output that cannot be written, the terminal the program
// runs in never taken for a port, and the line trace.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include <nlohmann/json.hpp>

#include "cli_harness.h"
#include "support/archive_files.h"

namespace vs::test {
namespace {

using nlohmann::json;

class CommandOutputs : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveExecutable("vaultscan"))
            GTEST_SKIP() << "vaultscan is not built";
        ArchivePlan plan;
        plan.channelEnable = 0x01;
        for (int i = 0; i < 6; ++i)
            plan.samples.push_back(static_cast<std::uint8_t>(40 + i));
        archive_ = WriteArchive(dir_, "lake.dtf", plan);
    }

    TempDir dir_;
    std::string archive_;
};

TEST_F(CommandOutputs, JsonIsAnArrayWhateverTheNumberOfFiles) {
    const std::string missing = dir_ / "missing.dtf";
    for (const char* command : {"info", "stats"}) {
        for (const std::vector<std::string>& files :
             {std::vector<std::string>{archive_}, {missing}, {archive_, missing}}) {
            std::vector<std::string> arguments{command, "--json"};
            arguments.insert(arguments.end(), files.begin(), files.end());
            const json shown = json::parse(RunTool(arguments).out);
            ASSERT_TRUE(shown.is_array()) << command << " " << shown;
            ASSERT_EQ(shown.size(), files.size()) << command;
            for (std::size_t k = 0; k < files.size(); ++k)
                EXPECT_EQ(shown[k]["file"], files[k]) << command;
        }
    }
}

TEST_F(CommandOutputs, ADashReadsTheArchiveFromStandardInput) {
    const Outcome info = RunWithStreams({"info", "--json", "-"}, {.input = archive_, .output = {}});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_EQ(json::parse(info.out)[0]["points"], 6);

    const Outcome piped = RunWithStreams({"export", "-"}, {.input = archive_, .output = {}});
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, RunTool({"export", archive_}).out);
    EXPECT_EQ(RunWithStreams({"stats", "-"}, {.input = archive_, .output = {}}).status, 0);

    const Outcome empty = RunTool({"info", "-"});  // stdin is /dev/null
    EXPECT_EQ(empty.status, 5);
    EXPECT_NE(empty.err.find("vaultscan: standard input: not an archive (.dtf): 0 bytes"),
              std::string::npos)
        << empty.err;
}

TEST_F(CommandOutputs, ExportTakesOutAsGetDoes) {
    const std::string csv = RunTool({"export", archive_}).out;
    for (const char* option : {"-o", "--out", "--output"}) {
        const std::string target = dir_ / (std::string("lake") + option + ".csv");
        EXPECT_EQ(RunTool({"export", archive_, option, target}).status, 0) << option;
        EXPECT_EQ(ReadText(target), csv) << option;
    }
}

// A full disk (/dev/full) under the output: said, and status 4, for help as for data.
TEST_F(CommandOutputs, OutputThatCannotBeWrittenIsAnError) {
    const std::vector<std::vector<std::string>> runs = {
        {"--help"},          {"help"},
        {"get", "--help"},   {"--version"},
        {"info", archive_},  {"info", "--json", archive_},
        {"stats", archive_}, {"export", archive_},
        {"ports"},
    };
    for (const std::vector<std::string>& arguments : runs) {
        const Outcome run =
            RunWithStreams(arguments, {.input = "/dev/null", .output = "/dev/full"});
        EXPECT_EQ(run.status, 4) << arguments[0] << ": " << run.err;
        EXPECT_NE(run.err.find("cannot write to standard output: No space left on device"),
                  std::string::npos)
            << arguments[0] << ": " << run.err;
        const std::size_t said = run.err.find("cannot write to standard output");
        EXPECT_EQ(run.err.find("cannot write to standard output", said + 1), std::string::npos)
            << "said twice: " << run.err;
    }
}

// The terminal a command runs in is never its port: nothing reaches it but the refusal, and
// its settings stay as they were.
TEST_F(CommandOutputs, TheTerminalACommandRunsInIsNeverItsPort) {
    const std::vector<std::vector<std::string>> commands = {
        {"get", "--out", dir_.Path().string()},
        {"live", "--count", "1"},
        {"stop", "--yes"},
        {"launch", "--yes", "--out", dir_.Path().string()},
    };
    for (const std::vector<std::string>& command : commands) {
        for (const bool byName : {true, false}) {
            SCOPED_TRACE(command[0] + (byName ? " /dev/tty" : " its own terminal's path"));
            const TerminalRun run = RunOnOwnTerminal([&](const std::string& terminal) {
                std::vector<std::string> arguments = command;
                arguments.push_back(byName ? "/dev/tty" : terminal);
                return arguments;
            });
            const std::string port = byName ? "/dev/tty" : run.terminal;
            EXPECT_EQ(run.outcome.status, 2);
            EXPECT_EQ(run.outcome.out, "vaultscan: --port: " + port +
                                           " is the terminal this program runs in, not the "
                                           "logger's port\r\n");
            EXPECT_EQ(run.after.c_lflag, run.before.c_lflag);
            EXPECT_EQ(run.after.c_iflag, run.before.c_iflag);
            EXPECT_EQ(cfgetospeed(&run.after), cfgetospeed(&run.before));
        }
    }
}

// Refused before the logger is read, `get --json` still says why, with a result that is not 0.
TEST_F(CommandOutputs, GetJsonExplainsARefusalBeforeTheLoggerIsRead) {
    const std::string missing = dir_ / "missing";
    const Outcome run = RunTool({"get", "--json", "--out", missing, "/dev/null"});
    EXPECT_EQ(run.status, 4);
    const json result = json::parse(run.out);
    EXPECT_EQ(result["result"], 34);
    EXPECT_EQ(result["error"], "the output folder " + missing + " does not exist");
    EXPECT_EQ(result["archives"].size(), 8u);
    EXPECT_TRUE(result["logger"].is_null());
}

TEST_F(CommandOutputs, TheLineTraceRecordsTheConversation) {
    if (!HaveExecutable("vaultscan-emulator"))
        GTEST_SKIP() << "vaultscan-emulator is not built";
    Emulator logger({});
    ASSERT_FALSE(logger.Device().empty());
    const std::string trace = dir_ / "trace.txt";
    const Outcome live =
        RunTool({"--trace", trace, "live", logger.Device(), "--count", "1"}, {}, 20000);
    ASSERT_EQ(live.status, 0) << live.err;
    const std::vector<std::string> lines = Lines(ReadText(trace));
    ASSERT_GT(lines.size(), 4u);
    EXPECT_EQ(lines[0].rfind("# vaultscan line trace, started ", 0), 0u) << lines[0];
    const std::regex event(R"(\d+\.\d{6} (open|close|send|recv|speed|break) (\d+)( .*)?)");
    std::set<std::string> seen;
    for (std::size_t k = 2; k < lines.size(); ++k) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(lines[k], match, event)) << lines[k];
        seen.insert(match[1]);
    }
    EXPECT_EQ(seen, (std::set<std::string>{"open", "close", "send", "recv", "speed"}));
    EXPECT_EQ(lines[2].substr(lines[2].find(' ') + 1), "open 1200 " + logger.Device());
    EXPECT_EQ(lines.back().rfind(" close "), lines.back().find(' '));

    // Only for what talks to the logger, and never over an archive.
    EXPECT_EQ(RunTool({"--trace", trace, "info", archive_}).status, 2);
    const std::vector<std::uint8_t> before = ReadBytes(archive_);
    const Outcome refused = RunTool({"--trace", archive_, "live", logger.Device()});
    EXPECT_EQ(refused.status, 4);
    EXPECT_NE(refused.err.find("which a trace never replaces"), std::string::npos) << refused.err;
    EXPECT_EQ(ReadBytes(archive_), before);
}

}  // namespace
}  // namespace vs::test
