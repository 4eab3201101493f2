// `vaultscan export` run as a process: the CSV and JSON forms against the image's own values
// and times, file output, and the column names a layout can make awkward.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>

#include "archive/stored_measurements.h"
#include "cli_harness.h"
#include "image/logger_image.h"
#include "support/archive_files.h"
#include "support/image_fixtures.h"

namespace vs::test {
namespace {

// A field list of one CSV line; quoted fields may hold commas and doubled quotes.
std::vector<std::string> CsvFields(const std::string& line) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
            fields.back() += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

class ExportCommand : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveExecutable("vaultscan"))
            GTEST_SKIP() << "vaultscan is not built";
    }

    // "R41 Velo Temp/RH" with all four channels recording: channel 3 repeats channel 0's
    // temperature measurements. 1.5 s apart, so odd samples fall on half seconds.
    static ArchivePlan Plan(int samples) {
        ArchivePlan plan;
        plan.channelEnable = 0x0F;
        plan.interval = 3;
        plan.startTime = 600000000;
        for (int i = 0; i < samples * 4; ++i) {
            plan.samples.push_back(static_cast<std::uint8_t>(1 + (i * 37) % 255));
        }
        return plan;
    }

    static std::unique_ptr<LoggerImage> Load(const std::string& path) {
        auto image = std::make_unique<LoggerImage>();
        const auto bytes = ReadBytes(path);
        EXPECT_EQ(image->LoadImage(bytes.data(), bytes.size()), 0u);
        return image;
    }

    TempDir dir_;
};

TEST_F(ExportCommand, CsvHasOneUniqueColumnPerMeasurementAndEverySampleInEngineeringUnits) {
    const ArchivePlan plan = Plan(40);
    const std::string path = WriteArchive(dir_, "lake.dtf", plan);
    const Outcome run = RunTool({"export", path}, {kZoneEnv});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto image = Load(path);
    const std::vector<std::string> lines = Lines(run.out);

    ASSERT_EQ(lines.size(), 1u + 40u);
    EXPECT_EQ(lines[0],
              "Sample,Time,Temperature (°F) [ch 0],Temperature (°C) [ch 0],"
              "High-Res Temp (°F),High-Res Temp (°C),Dew Point (°F),Dew Point (°C),"
              "Abs Humidity (gm/M3),RH (%),Temperature (°F) [ch 3],Temperature (°C) [ch 3]");
    // The battery is measured on the slot that archives leave empty: its constant is left out.
    const std::vector<std::uint32_t> stored = StoredMeasurements(*image);
    ASSERT_EQ(stored.size() + 1, image->Layout()->MeasurementCount());
    const auto header = CsvFields(lines[0]);
    ASSERT_EQ(header.size(), 2u + stored.size());
    EXPECT_EQ(std::set<std::string>(header.begin(), header.end()).size(), header.size());

    for (std::uint32_t i = 0; i < 40; ++i) {
        const auto fields = CsvFields(lines[1 + i]);
        ASSERT_EQ(fields.size(), header.size()) << lines[1 + i];
        EXPECT_EQ(fields[0], std::to_string(i));
        EXPECT_EQ(fields[1], ExpectedSampleTime(plan, i));
        for (std::uint32_t k = 0; k + 2 < fields.size(); ++k) {
            EXPECT_EQ(fields[2 + k], PrintfG(image->SampleValue(i, stored[k]))) << i << "/" << k;
        }
    }
}

TEST_F(ExportCommand, JsonHoldsTheInfoFieldsAndAllSamples) {
    const ArchivePlan plan = Plan(25);
    const std::string path = WriteArchive(dir_, "lake.dtf", plan);
    const Outcome run = RunTool({"export", "--format", "json", path}, {kZoneEnv});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto image = Load(path);
    const auto document = nlohmann::json::parse(run.out);

    const auto& info = document["info"];
    EXPECT_EQ(info["points"], 25);
    EXPECT_EQ(info["serial"], plan.serialNumber);
    EXPECT_EQ(info["start"], ExpectedSampleTime(plan, 0));
    // The description lists every measurement; the samples carry the stored ones.
    ASSERT_EQ(info["measurements"].size(), image->Layout()->MeasurementCount());
    const std::vector<std::uint32_t> stored = StoredMeasurements(*image);
    for (std::uint32_t m = 0; m < info["measurements"].size(); ++m) {
        EXPECT_EQ(info["measurements"][m]["stored"],
                  std::find(stored.begin(), stored.end(), m) != stored.end())
            << m;
    }
    const auto& samples = document["samples"];
    ASSERT_EQ(samples.size(), 25u);
    for (std::uint32_t i = 0; i < 25; ++i) {
        EXPECT_EQ(samples[i]["sample"], i);
        EXPECT_EQ(samples[i]["time"], ExpectedSampleTime(plan, i));
        ASSERT_EQ(samples[i]["values"].size(), stored.size());
        for (std::uint32_t k = 0; k < samples[i]["values"].size(); ++k) {
            EXPECT_EQ(samples[i]["values"][k].get<double>(),
                      std::stod(PrintfG(image->SampleValue(i, stored[k]))));
        }
    }
}

// A conversion can give a value that is no number (here a line from -inf to +inf): CSV
// leaves its field empty and JSON writes null, and stats counts it as missing.
TEST_F(ExportCommand, ValuesThatAreNoNumbersAreEmptyFieldsAndCountAsMissing) {
    ArchivePlan plan;
    plan.channelEnable = 0x01;
    plan.samples = {50, 90, 20};
    // Channel 0 carries a sensor without parameters of its own (catalogue type 6, kind 6),
    // and two local definitions read it: the raw count, and a line (code 6) from -inf to +inf.
    plan.layoutBlock = {0x02, 0x02, 0x00, 0x86, 0x81, 0x81, 0x81, 0x85, 0x02, 0x00, 0x01, 0x01,
                        0x06, 0x89, 0x80, 0x0B, 0x00, 0x01, 0x06, 0x89, 0x80, 0x06, 0x0C, 0xFF,
                        0x80, 0x00, 0x00, 0x7F, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    const std::string path = WriteArchive(dir_, "nan.dtf", plan);

    const Outcome csv = RunTool({"export", path}, {kZoneEnv});
    ASSERT_EQ(csv.status, 0) << csv.err;
    const std::vector<std::string> lines = Lines(csv.out);
    ASSERT_EQ(lines.size(), 4u);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto fields = CsvFields(lines[i]);
        ASSERT_EQ(fields.size(), 4u) << lines[i];
        EXPECT_EQ(fields[2], std::to_string(plan.samples[i - 1]));
        EXPECT_EQ(fields[3], "") << lines[i];
    }

    const Outcome json = RunTool({"export", "--format", "json", path}, {kZoneEnv});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_TRUE(nlohmann::json::parse(json.out)["samples"][0]["values"][1].is_null());

    const Outcome stats = RunTool({"stats", "--json", path}, {kZoneEnv});
    ASSERT_EQ(stats.status, 0) << stats.err;
    const auto figures = nlohmann::json::parse(stats.out)["measurements"];
    EXPECT_EQ(figures[0]["count"], 3);
    EXPECT_EQ(figures[0]["missing"], 0);
    EXPECT_EQ(figures[1]["count"], 0);
    EXPECT_EQ(figures[1]["missing"], 3);
    EXPECT_TRUE(figures[1]["mean"].is_null());
}

TEST_F(ExportCommand, OutputFileIsWrittenWholeOrNotAtAll) {
    const std::string path = WriteArchive(dir_, "lake.dtf", Plan(30));
    const std::string csv = dir_ / "lake.csv";
    WriteBytes(csv, {'o', 'l', 'd'});
    const Outcome toFile = RunTool({"export", path, "-o", csv});
    ASSERT_EQ(toFile.status, 0) << toFile.err;
    EXPECT_EQ(toFile.out, "");
    EXPECT_EQ(ReadText(csv), RunTool({"export", path}).out);

    const Outcome nowhere = RunTool({"export", path, "-o", dir_ / "no-such-folder/lake.csv"});
    EXPECT_EQ(nowhere.status, 4);
    EXPECT_NE(nowhere.err.find("no-such-folder"), std::string::npos) << nowhere.err;

    // Neither run leaves a temporary file behind.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
        names.insert(entry.path().filename().string());
    }
    EXPECT_EQ(names, (std::set<std::string>{"lake.dtf", "lake.csv"}));
}

TEST_F(ExportCommand, RefusedAndUnreadableFilesGiveTheirStatus) {
    auto bytes = BuildArchive(Plan(5)).File();
    bytes[182] ^= 1;
    WriteBytes(dir_ / "spoilt.dtf", bytes);
    const Outcome refused = RunTool({"export", dir_ / "spoilt.dtf", "-o", dir_ / "out.csv"});
    EXPECT_EQ(refused.status, 5);
    EXPECT_NE(refused.err.find("#7"), std::string::npos) << refused.err;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "out.csv"));
    EXPECT_EQ(RunTool({"export", dir_ / "missing.dtf"}).status, 4);
}

// A layout block of its own: one local measurement on every channel of kind 5 whose quantity
// name holds a comma and quotes. Channel 0 and the fifth slot record, so the measurement
// appears twice under the same name; the names stay told apart although the export carries
// only channel 0's (the fifth slot is empty in archives).
TEST_F(ExportCommand, AwkwardColumnNamesAreQuotedAndToldApart) {
    ArchivePlan plan;
    plan.layoutBlock = {0x02, 0x01, 0x00,                    // version 2, 1 definition, set local
                        0x85, 0x85, 0x85, 0x85, 0x85,        // channels: sensor type 5
                        0x01, 0x00,                          // local set: definition 0
                        0x01, 0x05, 0x00, 0x00, 0x06, 0x00,  // kind 5, names 0, linear
                        'A',  ',',  '"',  'b',  '"',  0x00,  // quantity
                        '*',  'C',  0x00};                   // unit
    plan.channelEnable = 0x01;
    plan.samples = {10, 20, 30};
    const Outcome run = RunTool({"export", WriteArchive(dir_, "odd.dtf", plan)});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], R"(Sample,Time,"A,""b"" (°C) [ch 0]")");
    EXPECT_EQ(CsvFields(lines[0]),
              (std::vector<std::string>{"Sample", "Time", R"(A,"b" (°C) [ch 0])"}));
    EXPECT_EQ(CsvFields(lines[1]).size(), 3u);
}

// The layout block of a file names its measurements as its author likes. A header cell must
// never start a spreadsheet formula, and no control character may pass into CSV or JSON.
TEST_F(ExportCommand, TextCellsCannotStartAFormulaOrCarryControlCharacters) {
    const struct {
        std::string quantity;
        std::string cell;  // as a spreadsheet reads it
    } cases[] = {
        {"=cmd|' /C calc'!A0", "'=cmd|' /C calc'!A0 (°C) [ch 0]"},
        {"+SUM(A1:A9)", "'+SUM(A1:A9) (°C) [ch 0]"},
        {"-2+3", "'-2+3 (°C) [ch 0]"},
        {"@x", "'@x (°C) [ch 0]"},
        {"\tTab", "\uFFFDTab (°C) [ch 0]"},
        {"Bell\x07\x1b[2J", "Bell\uFFFD\uFFFD[2J (°C) [ch 0]"},
        {"Temp 2", "Temp 2 (°C) [ch 0]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quantity);
        ArchivePlan plan;
        plan.layoutBlock = {0x02, 0x01, 0x00, 0x85, 0x85, 0x85, 0x85, 0x85,
                            0x01, 0x00, 0x01, 0x05, 0x00, 0x00, 0x06, 0x00};
        plan.layoutBlock.insert(plan.layoutBlock.end(), c.quantity.begin(), c.quantity.end());
        plan.layoutBlock.insert(plan.layoutBlock.end(), {0x00, '*', 'C', 0x00});
        plan.channelEnable = 0x01;
        plan.samples = {10, 20, 30};
        const std::string path = WriteArchive(dir_, "named.dtf", plan);

        const Outcome csv = RunTool({"export", path});
        ASSERT_EQ(csv.status, 0) << csv.err;
        EXPECT_EQ(CsvFields(Lines(csv.out)[0]),
                  (std::vector<std::string>{"Sample", "Time", c.cell}));
        const Outcome json = RunTool({"export", "--format", "json", path});
        ASSERT_EQ(json.status, 0) << json.err;
        const std::string quantity =
            nlohmann::json::parse(json.out)["info"]["measurements"][0]["quantity"];
        EXPECT_TRUE(std::none_of(quantity.begin(), quantity.end(), [](char ch) {
            return static_cast<unsigned char>(ch) < 0x20;
        })) << quantity;
    }
}

// An archive is what a user keeps: export refuses, and leaves alone, an output that is the
// input under any name, or that holds another archive.
TEST_F(ExportCommand, NeverReplacesAnArchive) {
    const std::string lake = WriteArchive(dir_, "lake.dtf", Plan(5));
    const std::string other = WriteArchive(dir_, "other.dtf", Plan(6));
    std::filesystem::create_symlink(lake, dir_ / "link.dtf");
    std::filesystem::create_hard_link(lake, dir_ / "hard.dtf");
    const auto lakeBytes = ReadBytes(lake);
    const auto otherBytes = ReadBytes(other);
    const struct {
        std::string output;
        const char* words;
    } cases[] = {
        {lake, "is the archive being exported"},
        {dir_ / "link.dtf", "is the archive being exported"},
        {dir_ / "hard.dtf", "is the archive being exported"},
        {other, "holds an archive (.dtf)"},
    };
    for (const auto& c : cases) {
        for (const char* format : {"csv", "json"}) {
            const Outcome run = RunTool({"export", lake, "--format", format, "-o", c.output});
            EXPECT_EQ(run.status, 4) << c.output;
            EXPECT_NE(run.err.find(c.words), std::string::npos) << run.err;
        }
    }
    EXPECT_EQ(ReadBytes(lake), lakeBytes);
    EXPECT_EQ(ReadBytes(other), otherBytes);
    EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "link.dtf"));
}

// A FIFO (or a terminal, or /dev/stdout) is written as it is, never replaced by a plain
// file; a link is followed and its target replaced, the link kept; "-" is standard output.
TEST_F(ExportCommand, WritesIntoFifosAndThroughLinksWithoutReplacingThem) {
    const std::string lake = WriteArchive(dir_, "lake.dtf", Plan(5));
    const std::string expected = RunTool({"export", lake}).out;
    ASSERT_FALSE(expected.empty());

    const std::string fifo = dir_ / "pipe.csv";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Open for reading first, so that the export's open does not wait; the few lines fit
    // the pipe's buffer.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const Outcome toFifo = RunTool({"export", lake, "-o", fifo}, {}, 20000);
    EXPECT_EQ(toFifo.status, 0) << toFifo.err;
    std::string received(expected.size() + 100, '\0');
    const ssize_t n = ::read(reader, received.data(), received.size());
    ::close(reader);
    received.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    EXPECT_EQ(received, expected);
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));

    WriteBytes(dir_ / "target.csv", {'o', 'l', 'd'});
    std::filesystem::create_symlink("target.csv", dir_ / "link.csv");
    std::filesystem::create_symlink("new.csv", dir_ / "dangling.csv");
    for (const char* link : {"link.csv", "dangling.csv"}) {
        const Outcome run = RunTool({"export", lake, "-o", dir_ / link});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(std::filesystem::is_symlink(dir_ / link)) << link;
    }
    EXPECT_EQ(ReadText(dir_ / "target.csv"), expected);
    EXPECT_EQ(ReadText(dir_ / "new.csv"), expected);
    EXPECT_EQ(RunTool({"export", lake, "-o", "-"}).out, expected);
    EXPECT_EQ(RunTool({"export", lake, "-o", "/dev/stdout"}).out, expected);
}

TEST_F(ExportCommand, SeveralFilesGoIntoAFolderOneFileEach) {
    const std::string a = WriteArchive(dir_, "a.dtf", Plan(3));
    const std::string b = WriteArchive(dir_, "b.dtf", Plan(4));
    TempDir out;
    const Outcome csv = RunTool({"export", a, b, "-o", out.Path()});
    ASSERT_EQ(csv.status, 0) << csv.err;
    const Outcome json = RunTool({"export", "--format", "json", a, b, "-o", out.Path()});
    ASSERT_EQ(json.status, 0) << json.err;
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(out.Path()))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"a.csv", "b.csv", "a.json", "b.json"}));
    EXPECT_EQ(ReadText(out / "b.csv"), RunTool({"export", b}).out);
    // One file into a folder goes the same way.
    TempDir single;
    EXPECT_EQ(RunTool({"export", a, "-o", single.Path()}).status, 0);
    EXPECT_EQ(ReadText(single / "a.csv"), RunTool({"export", a}).out);

    EXPECT_EQ(RunTool({"export", a, b}).status, 2);
    EXPECT_EQ(RunTool({"export", a, b, "-o", "-"}).status, 2);
    const Outcome missing = RunTool({"export", a, b, "-o", out / "missing"});
    EXPECT_EQ(missing.status, 4);
    EXPECT_NE(missing.err.find("does not exist"), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace vs::test
