// `vaultscan stats` run as a process on archive files built for the purpose.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include <nlohmann/json.hpp>

#include "archive/stored_measurements.h"
#include "cli_harness.h"
#include "image/logger_image.h"
#include "support/archive_files.h"
#include "support/image_fixtures.h"

namespace vs::test {
namespace {

// Archive times count seconds from 1980-01-01 00:00 standard time, as the July test's 584024700
// for 1998-07-04 13:05:00 shows, so this start is 1999-01-05 10:40:00.
constexpr std::uint32_t kStart = 600000000;

class StatsCommand : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip raised in SetUp also keeps the test body from running, so a build without the
        // tool reports skipped tests instead of a failure for each command.
        if (!HaveExecutable("vaultscan"))
            GTEST_SKIP() << "vaultscan is not built";
    }

    // One channel whose value is its sample byte, 8 s apart; the extremes occur twice.
    std::string RawArchive() {
        // No interval is set here, yet the expected times in the tests below count on 8 s between
        // samples; a change of that spacing breaks all of them.
        ArchivePlan plan;
        plan.layoutBlock = RawByteLayoutBlock();
        plan.channelEnable = 0x01;
        plan.startTime = kStart;
        // The maximum 90 is at samples 1 and 3 and the minimum 20 at samples 2 and 4, so reporting
        // the last occurrence instead of the first would shift each time by 16 s and be noticed.
        plan.samples = {50, 90, 20, 90, 20, 70};
        return WriteArchive(dir_, "raw.dtf", plan);
    }

    // Decodes the same file through LoggerImage and returns channel 0's value, so the tests
    // compare the tool with the library and need not repeat how a byte becomes a figure.
    static float ValueOf(const std::string& path, std::uint32_t sample) {
        const auto bytes = ReadBytes(path);
        LoggerImage image;
        EXPECT_EQ(image.LoadImage(bytes.data(), bytes.size()), 0u);
        return image.SampleValue(sample, 0);
    }

    // GoogleTest creates a new fixture object for each test, so every test writes its archives
    // into its own TempDir object.
    TempDir dir_;
};

TEST_F(StatsCommand, JsonGivesTheFiguresWithTheTimesOfTheirFirstSamples) {
    const std::string path = RawArchive();
    const Outcome run = RunTool({"stats", "--json", path}, {kZoneEnv});
    ASSERT_EQ(run.status, 0) << run.err;
    // The output is an array with one element per file. at(0) throws when it is empty, where [0]
    // on a constant json value would be undefined.
    const auto stats = nlohmann::json::parse(run.out).at(0);
    EXPECT_EQ(stats["file"], path);
    // The size is asserted, not just expected, because the next line indexes the array without a
    // check of its own.
    ASSERT_EQ(stats["measurements"].size(), 1u);
    const auto& m = stats["measurements"][0];
    for (const char* key :
         {"quantity", "unit", "count", "min", "min_time", "max", "max_time", "mean", "stddev"})
        EXPECT_TRUE(m.contains(key)) << key;
    EXPECT_EQ(m["count"], 6);
    EXPECT_FLOAT_EQ(m["min"].get<float>(), ValueOf(path, 2));
    // Sample 2 is the first 20, so its time is the start plus 16 s; sample 4 would give 32 s.
    EXPECT_EQ(m["min_time"], ExpectedIsoTime(kStart + 2 * 8, false));
    EXPECT_FLOAT_EQ(m["max"].get<float>(), ValueOf(path, 1));
    EXPECT_EQ(m["max_time"], ExpectedIsoTime(kStart + 1 * 8, false));
    EXPECT_EQ(stats["from"], ExpectedIsoTime(kStart, false));
    // Six samples span five intervals: the end is the time of the last sample, 40 s after the
    // start, and not the 48 s at which a seventh would come.
    EXPECT_EQ(stats["to"], ExpectedIsoTime(kStart + 5 * 8, false));
    // Numbers as every other output shows them: the "%g" text, not the digits of a float.
    for (const char* key : {"min", "max", "mean", "stddev"})
        EXPECT_EQ(m[key].get<double>(), std::stod(PrintfG(m[key].get<float>()))) << key;
}

TEST_F(StatsCommand, FromAndToChooseTheSamplesBetweenThemBothIncluded) {
    const std::string path = RawArchive();
    // The samples lie at 0, 8, 16, 24, 32 and 40 s. From 24 to 32 takes samples 3 and 4, from 25
    // takes 4 and 5, and equal limits at 8 still take sample 1. An empty text leaves its option
    // out.
    const struct {
        std::string from, to;
        int count;
    } cases[] = {
        {ExpectedIsoTime(kStart + 24, false), ExpectedIsoTime(kStart + 32, false), 2},
        {ExpectedIsoTime(kStart + 25, false), "", 2},  // the last two
        {"", ExpectedIsoTime(kStart - 1, false), 0},   // before the archive
        {"2100-01-01", "", 0},
        {ExpectedIsoTime(kStart + 8, false), ExpectedIsoTime(kStart + 8, false), 1},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"stats", "--json", path};
        if (!c.from.empty())
            args.insert(args.end(), {"--from", c.from});
        if (!c.to.empty())
            args.insert(args.end(), {"--to", c.to});
        const Outcome run = RunTool(args, {kZoneEnv});
        // A range that holds no sample is not an error: the command still exits with 0 and lists
        // the measurement, with a count of 0.
        ASSERT_EQ(run.status, 0) << run.err;
        const auto m = nlohmann::json::parse(run.out).at(0)["measurements"][0];
        EXPECT_EQ(m["count"], c.count) << c.from << " " << c.to;
        if (c.count == 0) {
            // Without samples there is no figure to show, so the keys stay but hold null, which a
            // reader can tell from a measured zero.
            EXPECT_TRUE(m["min"].is_null() && m["mean"].is_null());
        }
        // One value has a mean but no standard deviation.
        EXPECT_EQ(m["stddev"].is_null(), c.count < 2) << c.from << " " << c.to;
    }
}

// --tz names the launch zone: the archive's times and a --from without an offset are both
// read in it, whatever the machine's zone; --utc shows the same instants in UTC.
TEST_F(StatsCommand, TimesFollowTheLaunchZone) {
    ArchivePlan plan;
    plan.layoutBlock = RawByteLayoutBlock();
    plan.channelEnable = 0x01;
    // The logger's clock ignores summer time, so sample 0 is 13:05:00 at +01:00, which is
    // 12:05:00Z and is shown in Berlin as 14:05:00.
    plan.startTime = 584024700;  // 1998-07-04 13:05:00 standard time, 14:05 in summer
    plan.samples = {50, 90, 20, 90, 20, 70};
    const std::string path = WriteArchive(dir_, "july.dtf", plan);
    // Only the display changes between the two passes. --from is read in Berlin in both, so
    // 14:05:08 means 12:05:08Z, the time of sample 1, even with --utc.
    for (const bool utc : {false, true}) {
        std::vector<std::string> args = {
            "stats", "--json", "--tz", "Europe/Berlin", "--from", "1998-07-04T14:05:08", path};
        if (utc)
            args.push_back("--utc");
        // The machine's zone differs from --tz on purpose: if it were used for the output, the
        // offset would be +09:00.
        const Outcome run = RunTool(args, {"TZ=Asia/Tokyo"});
        ASSERT_EQ(run.status, 0) << run.err;
        const auto stats = nlohmann::json::parse(run.out).at(0);
        const auto& m = stats["measurements"][0];
        EXPECT_EQ(m["count"], 5);  // from sample 1 on
        EXPECT_EQ(m["min_time"], utc ? "1998-07-04T12:05:16Z" : "1998-07-04T14:05:16+02:00");
        EXPECT_EQ(stats["from"], utc ? "1998-07-04T12:05:08Z" : "1998-07-04T14:05:08+02:00");
    }
}

TEST_F(StatsCommand, TheEmptySlotIsLeftOutAndTheTableIsAligned) {
    ArchivePlan plan;
    plan.channelEnable = 0x0F;
    plan.samples = SampleBytes(30, 4);
    const std::string path = WriteArchive(dir_, "velo.dtf", plan);
    const auto image = LoadBuilt(BuildArchive(plan));
    ASSERT_NE(image, nullptr);
    // Guards the premise of the test: unless the layout has more measurements than the archive
    // stores, there is no slot to leave out and the checks below would prove nothing.
    ASSERT_LT(StoredMeasurements(*image).size(), image->Layout()->MeasurementCount());

    const Outcome json = RunTool({"stats", "--json", path}, {kZoneEnv});
    ASSERT_EQ(json.status, 0) << json.err;
    const auto measurements = nlohmann::json::parse(json.out).at(0)["measurements"];
    EXPECT_EQ(measurements.size(), StoredMeasurements(*image).size());
    for (const auto& m : measurements)
        EXPECT_EQ(std::count(m["channels"].begin(), m["channels"].end(), 4), 0) << m["column"];

    const Outcome table = RunTool({"stats", path}, {kZoneEnv});
    ASSERT_EQ(table.status, 0) << table.err;
    const auto lines = Lines(table.out);
    // Three lines come before the rows, the third being the column headings, and then each
    // measurement has exactly one line.
    ASSERT_EQ(lines.size(), 3 + measurements.size());
    // Columns on the terminal, not bytes: the units hold a degree sign.
    const auto displayColumn = [](const std::string& line, std::size_t byte) {
        // Counts the bytes before the position that do not have the form 10xxxxxx, since those
        // only continue a UTF-8 character. A degree sign, C2 B0, thus counts as one column instead
        // of two.
        return std::count_if(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(byte),
                             [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
    };
    const std::regex isoTime("[0-9]{4}-[0-9]{2}-[0-9]{2}T");
    const auto heading = displayColumn(lines[2], lines[2].find("Min time"));
    for (std::size_t k = 3; k < lines.size(); ++k) {
        // The match keeps iterators into lines[k], so it must be searched in a string that
        // outlives it, not in a temporary. The leftmost time in the row is the one compared with
        // the heading.
        std::smatch time;
        ASSERT_TRUE(std::regex_search(lines[k], time, isoTime)) << lines[k];
        EXPECT_EQ(displayColumn(lines[k], static_cast<std::size_t>(time.position(0))), heading)
            << lines[k];
    }
}

// --from and --to are read in the launch zone: a local time its clocks skipped, or showed
// twice without an offset to choose, is refused with the reason, as is a start after the end.
TEST_F(StatsCommand, TimesThatNameNoSingleInstantAreRefusedWithTheReason) {
    const std::string path = RawArchive();
    // Berlin's clocks went back on 2024-10-27, so 02:30 came first at +02:00 and again at +01:00;
    // writing the offset chooses one. Tokyo has no clock change in 2024, so the time that Berlin
    // skipped is valid there.
    const struct {
        std::vector<std::string> args;
        int status;
        const char* words;
    } cases[] = {
        {{"--tz", "Europe/Berlin", "--from", "2024-03-31T02:30"},
         2,
         "vaultscan stats: --from: 2024-03-31T02:30 does not exist in Europe/Berlin: the clocks "
         "went forward from 02:00 to 03:00"},
        {{"--tz", "Asia/Tokyo", "--from", "2024-03-31T02:30"}, 0, ""},
        {{"--tz", "Europe/Berlin", "--to", "2024-10-27T02:30"},
         2,
         "--to: 2024-10-27T02:30 happened twice in Europe/Berlin"},
        {{"--tz", "Europe/Berlin", "--to", "2024-10-27T02:30+01:00"}, 0, ""},
        {{"--from", "2024-05-02", "--to", "2024-05-01"},
         2,
         "--from 2024-05-02 is after --to 2024-05-01"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"stats", path};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome run = RunTool(args, {"TZ=Asia/Tokyo"});
        EXPECT_EQ(run.status, c.status) << run.err;
        // An accepted case has empty words, which are found in any text, so for those the exit
        // status alone decides.
        EXPECT_NE(run.err.find(c.words), std::string::npos) << run.err;
    }
}

// The C library reads a TZ that names no zone as UTC without a word; every command that
// reads times says so once, unless --tz names the zone.
TEST_F(StatsCommand, AnUnknownTzIsReportedOnce) {
    const std::string path = RawArchive();
    const std::string words = "vaultscan: TZ: unknown time zone 'Europe/Berln'";
    for (const std::string command : {"stats", "info", "export"}) {
        const Outcome run = RunTool({command, path}, {"TZ=Europe/Berln"});
        // The unknown zone is a warning only: the command carries on and succeeds.
        EXPECT_EQ(run.status, 0) << run.err;
        const std::size_t at = run.err.find(words);
        EXPECT_NE(at, std::string::npos) << command << ": " << run.err;
        // Searching on from one past the first hit finds a repeat. If there was no hit, npos + 1
        // wraps to 0 and this check passes, leaving the failure to the line above.
        EXPECT_EQ(run.err.find(words, at + 1), std::string::npos) << run.err;
        const Outcome named = RunTool({command, "--tz", "UTC", path}, {"TZ=Europe/Berln"});
        EXPECT_EQ(named.err, "") << command;
    }
    // A POSIX rule is no name in the zone database but does define a zone, so nothing is reported.
    EXPECT_EQ(RunTool({"stats", path}, {"TZ=CET-1CEST,M3.5.0,M10.5.0/3"}).err, "");
}

TEST_F(StatsCommand, BadFilesAndTimesGetTheirExitStatus) {
    const std::string good = RawArchive();
    const std::string text = dir_ / "notes.dtf";
    WriteBytes(text, std::vector<std::uint8_t>(300, 'x'));
    // Status 2 is for an argument that cannot be read, 4 for a missing file and 5 for a file that
    // is no archive. In the last case one bad file sets the status although the other is good.
    const struct {
        std::vector<std::string> args;
        int status;
    } cases[] = {{{"stats", good, "--from", "last tuesday"}, 2},
                 {{"stats", text}, 5},
                 {{"stats", dir_ / "missing.dtf"}, 4},
                 {{"stats", "--json", good, text}, 5}};
    for (const auto& c : cases) {
        const Outcome run = RunTool(c.args, {kZoneEnv});
        EXPECT_EQ(run.status, c.status) << c.args.back() << "\n" << run.err;
    }
    const Outcome both = RunTool({"stats", "--json", good, text}, {kZoneEnv});
    const auto array = nlohmann::json::parse(both.out);
    ASSERT_TRUE(array.is_array());
    // The entries follow the order of the arguments, and a file that fails does not cost the
    // others their figures: its own entry carries a result code.
    EXPECT_EQ(array[0]["measurements"][0]["count"], 6);
    EXPECT_EQ(array[1]["result"], 10);
}

}  // namespace
}  // namespace vs::test
