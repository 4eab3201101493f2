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
    const auto figures = nlohmann::json::parse(stats.out).at(0)["measurements"];
    EXPECT_EQ(figures[0]["count"], 3);
    EXPECT_EQ(figures[0]["missing"], 0);
    EXPECT_EQ(figures[1]["count"], 0);
    EXPECT_EQ(figures[1]["missing"], 3);
    EXPECT_TRUE(figures[1]["mean"].is_null());
}

// Where the export goes is the export writer's rule (export_writer_test.cpp); the command
// writes it to standard output, a file or a folder, and tells each refusal by its status.
TEST_F(ExportCommand, WritesToStandardOutputAFileOrAFolder) {
    const std::string lake = WriteArchive(dir_, "lake.dtf", Plan(30));
    const std::string other = WriteArchive(dir_, "other.dtf", Plan(6));
    const std::string expected = RunTool({"export", lake}).out;
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(RunTool({"export", lake, "-o", "-"}).out, expected);
    EXPECT_EQ(RunTool({"export", lake, "-o", "/dev/stdout"}).out, expected);

    const std::string csv = dir_ / "lake.csv";
    WriteBytes(csv, {'o', 'l', 'd'});
    const Outcome toFile = RunTool({"export", lake, "-o", csv});
    ASSERT_EQ(toFile.status, 0) << toFile.err;
    EXPECT_EQ(toFile.out, "");
    EXPECT_EQ(ReadText(csv), expected);

    TempDir out;
    const Outcome json = RunTool({"export", "--format", "json", lake, other, "-o", out.Path()});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(ReadText(out / "other.json"), RunTool({"export", "--format", "json", other}).out);
    EXPECT_TRUE(std::filesystem::exists(out / "lake.json"));
}

TEST_F(ExportCommand, RefusedAndUnreadableFilesGiveTheirStatus) {
    const std::string lake = WriteArchive(dir_, "lake.dtf", Plan(5));
    const std::string other = WriteArchive(dir_, "other.dtf", Plan(6));
    auto bytes = BuildArchive(Plan(5)).File();
    bytes[182] ^= 1;
    WriteBytes(dir_ / "spoilt.dtf", bytes);
    const struct {
        std::vector<std::string> arguments;
        int status;
        const char* words;
    } cases[] = {
        {{"export", dir_ / "spoilt.dtf", "-o", dir_ / "out.csv"}, 5, "#7"},
        {{"export", dir_ / "missing.dtf"}, 4, "missing.dtf"},
        {{"export", lake, "-o", lake}, 4, "is the archive being exported"},
        {{"export", lake, "--format", "json", "-o", other}, 4, "holds an archive (.dtf)"},
        {{"export", lake, "-o", dir_ / "no-such-folder/lake.csv"}, 4, "no-such-folder"},
        {{"export", lake, other}, 2, "several files need an output folder (-o FOLDER)"},
        {{"export", lake, other, "-o", "-"}, 2, "several files need an output folder"},
        {{"export", lake, other, "-o", dir_ / "missing"}, 4, "does not exist"},
    };
    for (const auto& c : cases) {
        const Outcome run = RunTool(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments.back();
        EXPECT_NE(run.err.find(c.words), std::string::npos) << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists(dir_ / "out.csv"));
    EXPECT_EQ(ReadBytes(lake), BuildArchive(Plan(5)).File());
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

}  // namespace
}  // namespace vs::test
