// `vaultscan export` run as a process: the CSV and JSON forms against the image's own values
// and times, file output, and the column names a layout can make awkward.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "archive_files.h"
#include "cli_harness.h"
#include "image/logger_image.h"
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
              "Abs Humidity (gm/M3),RH (%),Temperature (°F) [ch 3],Temperature (°C) [ch 3],"
              "Battery (%)");
    const auto header = CsvFields(lines[0]);
    ASSERT_EQ(header.size(), 2u + image->Layout()->MeasurementCount());
    EXPECT_EQ(std::set<std::string>(header.begin(), header.end()).size(), header.size());

    for (std::uint32_t i = 0; i < 40; ++i) {
        const auto fields = CsvFields(lines[1 + i]);
        ASSERT_EQ(fields.size(), header.size()) << lines[1 + i];
        EXPECT_EQ(fields[0], std::to_string(i));
        EXPECT_EQ(fields[1], ExpectedSampleTime(plan, i));
        for (std::uint32_t m = 0; m + 2 < fields.size(); ++m) {
            EXPECT_EQ(fields[2 + m], PrintfG(image->SampleValue(i, m))) << i << "/" << m;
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
    ASSERT_EQ(info["measurements"].size(), image->Layout()->MeasurementCount());
    const auto& samples = document["samples"];
    ASSERT_EQ(samples.size(), 25u);
    for (std::uint32_t i = 0; i < 25; ++i) {
        EXPECT_EQ(samples[i]["sample"], i);
        EXPECT_EQ(samples[i]["time"], ExpectedSampleTime(plan, i));
        ASSERT_EQ(samples[i]["values"].size(), info["measurements"].size());
        for (std::uint32_t m = 0; m < samples[i]["values"].size(); ++m) {
            EXPECT_EQ(samples[i]["values"][m].get<double>(),
                      std::stod(PrintfG(image->SampleValue(i, m))));
        }
    }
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
// appears twice under the same name.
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
    EXPECT_EQ(lines[0], R"(Sample,Time,"A,""b"" (°C) [ch 0]","A,""b"" (°C) [ch 4]")");
    EXPECT_EQ(CsvFields(lines[0]),
              (std::vector<std::string>{"Sample", "Time", R"(A,"b" (°C) [ch 0])",
                                        R"(A,"b" (°C) [ch 4])"}));
    EXPECT_EQ(CsvFields(lines[1]).size(), 4u);
}

}  // namespace
}  // namespace vs::test
