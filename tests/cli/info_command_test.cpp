// `vaultscan info` run as a process on archive files built for the purpose.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "archive_files.h"
#include "cli_harness.h"
#include "core/result_code.h"
#include "image/logger_image.h"

namespace vs::test {
namespace {

class InfoCommand : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveExecutable("vaultscan"))
            GTEST_SKIP() << "vaultscan is not built";
    }

    // Four recording channels under the "R41 Velo Temp/RH" preset, 1.5 s apart, so that
    // odd samples fall on half seconds.
    static ArchivePlan Plan() {
        ArchivePlan plan;
        plan.serialNumber = 41000777;
        plan.deployment = 65535;
        plan.description = "Lake Temp 1998";
        plan.channelEnable = 0x0F;
        plan.interval = 3;
        plan.startTime = 600000000;
        for (int i = 0; i < 7 * 4; ++i)
            plan.samples.push_back(static_cast<std::uint8_t>(40 + i));
        return plan;
    }

    TempDir dir_;
};

TEST_F(InfoCommand, JsonCarriesTheArchiveFieldsAndItsMeasurements) {
    const ArchivePlan plan = Plan();
    const std::string path = WriteArchive(dir_, "lake.dtf", plan);
    const Outcome run = RunTool({"info", "--json", path}, {kZoneEnv});
    ASSERT_EQ(run.status, 0) << run.err;

    const auto info = nlohmann::json::parse(run.out);
    LoggerImage image;
    const auto bytes = ReadBytes(path);
    ASSERT_EQ(image.LoadImage(bytes.data(), bytes.size()), 0u);

    EXPECT_EQ(info["file"], path);
    EXPECT_EQ(info["result"], 0);
    EXPECT_EQ(info["serial"], 41000777u);
    EXPECT_EQ(info["logger_text"], "TOVIK R41");
    EXPECT_EQ(info["deployment"], 65535);
    EXPECT_EQ(info["description"], "Lake Temp 1998");
    EXPECT_EQ(info["points"], 7);
    EXPECT_EQ(info["used_length"], bytes.size());
    EXPECT_EQ(info["end_marker"], image.EndMarker());
    EXPECT_EQ(info["memory_size"], 16384);
    EXPECT_EQ(info["wrapped"], false);
    EXPECT_EQ(info["wrap_count"], 0);
    EXPECT_EQ(info["index_offset"], 0);
    EXPECT_EQ(info["interval_half_seconds"], 3);
    // The end is the time of sample n for n points, as the archive list shows it: 7 × 1.5 s.
    EXPECT_EQ(info["start"], ExpectedSampleTime(plan, 0));
    EXPECT_EQ(info["end"], ExpectedSampleTime(plan, 7));
    EXPECT_TRUE(info["end"].get<std::string>().ends_with(".5+01:00"));

    const auto& measurements = info["measurements"];
    ASSERT_EQ(measurements.size(), image.Layout()->MeasurementCount());
    for (std::size_t m = 0; m < measurements.size(); ++m) {
        const Measurement& expected = image.Layout()->GetMeasurement(m);
        EXPECT_EQ(measurements[m]["quantity"], std::string(expected.quantity)) << m;
        EXPECT_EQ(measurements[m]["inputs"].get<std::vector<int>>(),
                  std::vector<int>(expected.inputChannels.begin(), expected.inputChannels.end()))
            << m;
    }
    EXPECT_EQ(measurements[0]["unit"], "\u00B0F");
    EXPECT_EQ(measurements[1]["unit"], "\u00B0C");
}

TEST_F(InfoCommand, TextNamesSensorsAndShowsBothTimeForms) {
    const std::string path = WriteArchive(dir_, "lake.dtf", Plan());
    const Outcome run = RunTool({"info", path}, {kZoneEnv});
    ASSERT_EQ(run.status, 0) << run.err;
    // 600000000 s after 1980-01-01 is 1999-01-05 10:40:00; sample 7 is 10.5 s later.
    EXPECT_NE(run.out.find("01/05/99 10:40:00  (1999-01-05T10:40:00+01:00)"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("01/05/99 10:40:10.5"), std::string::npos);
    for (const char* text : {"41000777", "65535", "Lake Temp 1998", "Temperature, model RQX4-N",
                             "Humidity, model QMer4", "Temperature (\u00B0C) [ch 3]", "RH (%)"}) {
        EXPECT_NE(run.out.find(text), std::string::npos) << text << "\n" << run.out;
    }
    EXPECT_EQ(run.err, "");
}

TEST_F(InfoCommand, ControlCharactersOfALoggerTextNeverReachTheTerminal) {
    ArchivePlan plan = Plan();
    plan.description = "Lake\x1b[2J Temp";
    const Outcome run = RunTool({"info", WriteArchive(dir_, "lake.dtf", plan)});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
    EXPECT_NE(run.out.find("Lake\uFFFD[2J Temp"), std::string::npos) << run.out;
}

struct Refusal {
    const char* name;
    void (*spoil)(std::vector<std::uint8_t>&);
    ResultCode code;
};

TEST_F(InfoCommand, RefusedFilesGetOneLineWithTheCodeInWordsAndStatus5) {
    const Refusal refusals[] = {
        {"header checksum", [](auto& b) { b[182] ^= 1; }, rc::kHeaderChecksum},
        {"level 3", [](auto& b) { b[5] = 3; }, rc::kLevelTooLow},
        {"device type 9", [](auto& b) { b[7] = 9; }, rc::kWrongDevice},
        {"cut inside the header", [](auto& b) { b.resize(200); }, rc::kImageTruncated},
        {"empty", [](auto& b) { b.clear(); }, rc::kImageTruncated},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        auto bytes = BuildArchive(Plan()).File();
        refusal.spoil(bytes);
        const std::string path = dir_ / "spoilt.dtf";
        WriteBytes(path, bytes);
        for (const bool json : {false, true}) {
            const Outcome run = json ? RunTool({"info", "--json", path}) : RunTool({"info", path});
            EXPECT_EQ(run.status, 5);
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
            EXPECT_NE(run.err.find(path), std::string::npos) << run.err;
            EXPECT_NE(run.err.find("#" + std::to_string(refusal.code)), std::string::npos)
                << run.err;
            EXPECT_NE(run.err.find(std::string(ResultCodeMeaning(refusal.code, CodeSource::kFile))),
                      std::string::npos)
                << run.err;
            if (json) {
                EXPECT_EQ(nlohmann::json::parse(run.out)["result"], refusal.code);
            }
        }
    }
}

TEST_F(InfoCommand, UnreadableFilesGiveStatus4AndSeveralFilesAnArray) {
    EXPECT_EQ(RunTool({"info", dir_ / "missing.dtf"}).status, 4);
    EXPECT_EQ(RunTool({"info", dir_.Path().string()}).status, 4);

    auto spoilt = BuildArchive(Plan()).File();
    spoilt[182] ^= 1;
    WriteBytes(dir_ / "spoilt.dtf", spoilt);
    const std::string good = WriteArchive(dir_, "good.dtf", Plan());
    // Every file is reported; the status is the gravest of them.
    const Outcome run =
        RunTool({"info", "--json", good, dir_ / "missing.dtf", dir_ / "spoilt.dtf"});
    EXPECT_EQ(run.status, 5);
    const auto list = nlohmann::json::parse(run.out);
    ASSERT_TRUE(list.is_array());
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]["result"], 0);
    EXPECT_EQ(list[0]["points"], 7);
    EXPECT_TRUE(list[1]["result"].is_null());
    EXPECT_EQ(list[2]["result"], rc::kHeaderChecksum);
}

TEST_F(InfoCommand, UsageErrorsGiveStatus2AndHelpListsTheExitStatus) {
    EXPECT_EQ(RunTool({}).status, 2);
    EXPECT_EQ(RunTool({"info"}).status, 2);
    EXPECT_EQ(RunTool({"info", "--bogus", "x.dtf"}).status, 2);
    EXPECT_EQ(RunTool({"export", "x.dtf", "--format", "xml"}).status, 2);
    EXPECT_EQ(RunTool({"frobnicate"}).status, 2);
    for (const char* command : {"info", "export", "get", "ports"}) {
        const Outcome help = RunTool({command, "--help"});
        EXPECT_EQ(help.status, 0) << command;
        EXPECT_NE(help.out.find("Exit status"), std::string::npos) << command;
    }
}

}  // namespace
}  // namespace vs::test
