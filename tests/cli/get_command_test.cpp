// `vaultscan get` against the logger emulator on a pseudo-terminal: what it saves must be
// exactly what the emulated logger holds (its --dump files), and nothing may be clobbered.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "cli_harness.h"

namespace vs::test {
namespace {

using nlohmann::json;

std::set<std::string> FileNames(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

class GetCommand : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveExecutable("vaultscan") || !HaveExecutable("vaultscan-emulator")) {
            GTEST_SKIP() << "vaultscan or vaultscan-emulator is not built";
        }
    }

    // The emulator's own copy of logger archive `archive`.
    std::vector<std::uint8_t> Dumped(int archive) const {
        return ReadBytes(dump_ / ("archive-" + std::to_string(archive) + ".dtf"));
    }

    TempDir dump_;
    TempDir out_;
};

TEST_F(GetCommand, SavesEveryArchiveAsTheLoggerHoldsItAndASecondRunNothingNew) {
    Emulator logger({"--dump", dump_.Path().string()});
    ASSERT_FALSE(logger.Device().empty());

    const Outcome first =
        RunTool({"get", "--port", logger.Device(), "--out", out_.Path(), "--json"});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.err, "");  // no terminal, so no progress
    const json result = json::parse(first.out);
    EXPECT_EQ(result["result"], 0);
    EXPECT_EQ(result["port"], logger.Device());
    EXPECT_EQ(result["logger"]["text"], "TOVIK R41");
    EXPECT_EQ(result["logger"]["serial"], 41000123);
    ASSERT_EQ(result["archives"].size(), 8u);
    std::set<int> archives;
    for (std::size_t k = 0; k < 8; ++k) {
        const json& row = result["archives"][k];
        SCOPED_TRACE(row.dump());
        EXPECT_EQ(row["row"], k);
        EXPECT_EQ(row["result"], 0);
        EXPECT_EQ(row["status"], "saved");
        for (const char* key : {"deployment", "points"})
            EXPECT_TRUE(row[key].is_number());
        for (const char* key : {"start", "end", "description"})
            EXPECT_TRUE(row[key].is_string());
        const std::filesystem::path file = row["file"].get<std::string>();
        EXPECT_TRUE(file.is_absolute());
        EXPECT_EQ(file.parent_path(), std::filesystem::canonical(out_.Path()));
        archives.insert(row["archive"].get<int>());
        EXPECT_EQ(ReadBytes(file), Dumped(row["archive"])) << "archive " << row["archive"];
    }
    EXPECT_EQ(archives, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    // The newest deployment is in the logger's current archive, read first.
    EXPECT_EQ(result["archives"][0]["archive"], 3);
    const std::set<std::string> saved = FileNames(out_.Path());
    EXPECT_EQ(saved.size(), 8u);

    // One file changed behind our back is kept; its archive goes to the next free name.
    const std::string changed = result["archives"][5]["file"];
    WriteBytes(changed, {1, 2, 3});
    const Outcome second = RunTool({"get", "--port", logger.Device(), "--out", out_ / ""});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(Occurrences(second.out, "unchanged "), 7u) << second.out;
    EXPECT_EQ(Occurrences(second.out, " saved "), 1u) << second.out;
    EXPECT_EQ(ReadBytes(changed), (std::vector<std::uint8_t>{1, 2, 3}));
    const std::string renamed = changed.substr(0, changed.size() - 4) + "-1.dtf";
    EXPECT_EQ(ReadBytes(renamed), Dumped(result["archives"][5]["archive"]));
    EXPECT_EQ(FileNames(out_.Path()).size(), 9u);
    for (const char* text : {"Serial Number: 41000123", "Deployment", "Start Time", "End Time",
                             "Points", "Description"}) {
        EXPECT_NE(second.out.find(text), std::string::npos) << text << "\n" << second.out;
    }
}

TEST_F(GetCommand, ReadsACorruptedArchiveAgainWhenAskedTo) {
    // Block 2 of logger archive 2 (row 1) arrives spoilt once.
    const std::vector<std::string> fault = {"--dump", dump_.Path().string(), "--corrupt-block",
                                            "2",      "--corrupt-archive",   "2"};
    {
        Emulator logger(fault);
        ASSERT_FALSE(logger.Device().empty());
        const Outcome run =
            RunTool({"get", "--port", logger.Device(), "--out", out_.Path(), "--json"});
        EXPECT_EQ(run.status, 1) << run.err;
        const json result = json::parse(run.out);
        const json& row = result["archives"][1];
        EXPECT_EQ(row["archive"], 2);
        EXPECT_EQ(row["result"], 17);
        EXPECT_EQ(row["status"], "failed");
        EXPECT_TRUE(row["file"].is_null());
        EXPECT_EQ(FileNames(out_.Path()).size(), 7u);
    }
    TempDir again;
    Emulator logger(fault);
    ASSERT_FALSE(logger.Device().empty());
    // Every archive under one name: --force replaces older files, never one this run saved.
    const Outcome run = RunTool({"get", "--port", logger.Device(), "--out", again.Path(),
                                 "--retries", "1", "--name", "{serial}.dtf", "--force", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const json result = json::parse(run.out);
    std::set<std::string> files;
    for (const json& row : result["archives"]) {
        EXPECT_EQ(row["status"], "saved") << row.dump();
        files.insert(row["file"].get<std::string>());
        EXPECT_EQ(ReadBytes(row["file"]), Dumped(row["archive"])) << row.dump();
    }
    EXPECT_EQ(files.size(), 8u);
    EXPECT_EQ(FileNames(again.Path()).count("41000123.dtf"), 1u);
}

TEST_F(GetCommand, AMissingDeviceStopsWithStatus3AndSaysWhy) {
    const std::string device = "/dev/vaultscan-no-such-tty";
    const Outcome run = RunTool({"get", "--port", device, "--out", out_.Path(), "--json"});
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.err.find("An error (#3) occurred."), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(device), std::string::npos) << run.err;
    const json result = json::parse(run.out);
    EXPECT_EQ(result["result"], 3);
    EXPECT_TRUE(result["logger"].is_null());
    ASSERT_EQ(result["archives"].size(), 8u);
    for (const json& row : result["archives"]) {
        EXPECT_EQ(row["status"], "not-read");
        EXPECT_TRUE(row["file"].is_null());
    }
    EXPECT_TRUE(FileNames(out_.Path()).empty());
}

TEST_F(GetCommand, ShowsProgressOnlyOnATerminalAndNotWhenQuiet) {
    // A logger that never wakes keeps the run at "Contacting Logger..." for a moment.
    Emulator logger({"--never-wake"});
    ASSERT_FALSE(logger.Device().empty());
    const std::vector<std::string> get = {"get", "--port", logger.Device(), "--out", out_.Path()};

    const auto started = std::chrono::steady_clock::now();
    const Outcome shown = RunWithTerminal(get, 120000, {"TERM=xterm"});
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(shown.status, 3);
    // The bar's line with the run's first status, cleared again before the messages, of which
    // the first says why.
    EXPECT_NE(shown.err.find("%  Contacting Logger..."), std::string::npos) << shown.err;
    EXPECT_NE(shown.err.find("\r\033[Kvaultscan: the logger could not be read: "),
              std::string::npos)
        << shown.err;
    EXPECT_LE(Occurrences(shown.err, "\r["), 10 * seconds + 2) << seconds << " s";

    // A terminal that knows no escape codes gets the bar all the same, cleared with spaces.
    const Outcome dumb = RunWithTerminal(get, 120000, {"TERM=dumb"});
    EXPECT_NE(dumb.err.find("%  Contacting Logger..."), std::string::npos) << dumb.err;
    EXPECT_EQ(dumb.err.find('\033'), std::string::npos) << dumb.err;

    EXPECT_EQ(RunTool(get).err.find("Contacting Logger"), std::string::npos);
    std::vector<std::string> quiet = get;
    quiet.push_back("--quiet");
    const Outcome silent = RunWithTerminal(quiet);
    EXPECT_EQ(silent.status, 3);
    EXPECT_EQ(silent.err.find("Contacting Logger"), std::string::npos) << silent.err;
    EXPECT_NE(silent.err.find("An error (#"), std::string::npos) << silent.err;
}

// The port as a plain argument, and file names whose {start} is the time in the zone the
// logger was launched in. The logger's clock counts standard time, so its wall-clock times
// differ between zones by their daylight saving: Adelaide keeps it in the southern summer,
// Denver in the northern one. --tz Australia/Adelaide on a machine in Denver names the files
// as a machine in Adelaide does by itself, and not as the Denver machine does.
TEST_F(GetCommand, TakesThePortAsAnArgumentAndNamesFilesInTheLoggersZone) {
    Emulator logger({});
    ASSERT_FALSE(logger.Device().empty());
    const auto names = [&](std::vector<std::string> extra, const char* machineZone) {
        TempDir folder;
        std::vector<std::string> arguments{"get",    logger.Device(), "--out", folder.Path(),
                                           "--name", "{start}.dtf",   "--json"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        const Outcome run = RunTool(arguments, {std::string("TZ=") + machineZone});
        EXPECT_EQ(run.status, 0) << run.err;
        const json report = json::parse(run.out);
        for (const json& row : report["archives"])
            EXPECT_TRUE(std::filesystem::exists(row["file"].get<std::string>())) << row.dump();
        return FileNames(folder.Path());
    };
    const std::set<std::string> adelaide = names({"--tz", "Australia/Adelaide"}, "America/Denver");
    EXPECT_EQ(adelaide.size(), 8u);
    EXPECT_EQ(adelaide, names({}, "Australia/Adelaide"));
    EXPECT_NE(adelaide, names({}, "America/Denver"));
}

TEST_F(GetCommand, BadArgumentsAreRefusedBeforeTheLoggerIsContacted) {
    WriteBytes(out_ / "plain-file", {1});
    const struct {
        std::vector<std::string> arguments;
        int status;
    } cases[] = {
        {{"get"}, 2},
        {{"get", "--port", "COM0"}, 2},
        {{"get", "--port", "COM10"}, 2},
        {{"get", "--port", "12"}, 2},
        {{"get", "--port", "COM1", "--name", "{bogus}.dtf"}, 2},
        {{"get", "--port", "COM1", "--name", "../{serial}.dtf"}, 2},
        {{"get", "--port", "COM1", "--retries", "-1"}, 2},
        {{"get", "--port", "COM1", "--out", out_ / "missing"}, 4},
        {{"get", "--port", "COM1", "--out", out_ / "plain-file"}, 4},
        {{"get", "COM1", "--port", "COM2"}, 2},
        {{"get", "COM1", "--tz", "Mars/Olympus"}, 2},
    };
    for (const auto& c : cases) {
        const Outcome run = RunTool(c.arguments, {}, 10000);
        EXPECT_EQ(run.status, c.status) << ::testing::PrintToString(c.arguments) << run.err;
        EXPECT_NE(run.err, "");
    }
}

}  // namespace
}  // namespace vs::test
