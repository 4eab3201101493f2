// The CSV, JSON and spreadsheet forms of a table, read back by the tools people open them
// with: Python's csv module and pandas, and openpyxl for the workbook.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>

#include "archive/csv_writer.h"
#include "archive/json_writer.h"
#include "archive/logger_series.h"
#include "archive/parallel_export.h"
#include "archive/xlsx_writer.h"
#include "core/time_zone.h"
#include "support/image_fixtures.h"

namespace vs::test {
namespace {

namespace fs = std::filesystem;

// Two deployments of one logger in UTC: channel 0 every 8 s, then channels 0 and 3 every
// 1.5 s, ten samples each. The second has a column the first lacks.
class TwoDeployments : public ::testing::Test {
protected:
    void SetUp() override {
        // Intervals count half seconds: 16 is 8 s and 3 is 1.5 s. The channel mask also serves as
        // deployment number and start offset, so deployment 9 starts 8000 s after deployment 1, at
        // 13:10:00 against 10:56:40.
        for (const auto& [channels, interval] : {std::pair{0x01, 16}, std::pair{0x09, 3}}) {
            ArchivePlan plan = UnwrappedPlan(16384, static_cast<std::uint8_t>(channels), 10);
            plan.deployment = static_cast<std::uint16_t>(channels);
            plan.interval = static_cast<std::uint16_t>(interval);
            plan.startTime += channels * 1000;
            // The comma, quotes and leading equals sign have a meaning of their own in CSV or in
            // spreadsheet cells.
            plan.description = channels == 1 ? "Dock, \"north\"" : "=Pier";
            images_.push_back(LoadBuilt(BuildArchive(plan)));
        }
        std::vector<SeriesCopy> copies(2);
        // The copies only point to the images; images_ owns them.
        copies[0].image = images_[0].get();
        copies[1].image = images_[1].get();
        // Set for the second copy alone, so the workbook's facts show "unknown" for the first.
        copies[1].checked = "every block";
        table_ = BuildLoggerSeries(copies).table;
        options_.times = TimeBase::kUtc;
        options_.zone = "UTC";
        // The process id and test name keep tests that run at the same time out of each other's
        // files.
        folder_ = fs::temp_directory_path() /
                  ("vs-writers-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string Csv(const CsvStyle& style) {
        std::string text;
        WriteCsv(table_, style, options_, text);
        return text;
    }
    std::string Save(const std::string& name, const std::string& text) {
        const std::string path = (folder_ / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // Runs a Python script on `path` with the system's Python (the one the distribution's
    // pandas and openpyxl belong to); its standard output, or the test is skipped when
    // `module` is not installed.
    bool RunPython(const std::string& module, const std::string& script, const std::string& path,
                   std::string& output) {
        const std::string python = VAULTSCAN_PYTHON;
        // False means only that the import failed. A script that fails still returns true and is
        // reported by the expectation on its exit status.
        if (std::system((python + " -c 'import " + module + "' 2>/dev/null").c_str()) != 0)
            return false;
        const std::string file = Save("check.py", script);
        // Standard error joins the output, so a failed Python assertion shows its traceback in the
        // test's message.
        FILE* pipe = ::popen((python + " " + file + " " + path + " 2>&1").c_str(), "r");
        char buffer[4096];
        std::size_t n = 0;
        // Reads to the end before pclose, so the script cannot block on a full pipe or lose its
        // reader while it still prints.
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, n);
        const int status = ::pclose(pipe);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
        return true;
    }

    // Built with the fixture and so in place before SetUp makes the table.
    ScopedTimeZone zone_{"UTC0"};
    std::vector<std::unique_ptr<LoggerImage>> images_;
    SampleTable table_;
    TableTextOptions options_;
    fs::path folder_;
};

// Splits at line feeds and drops whatever follows the last one, so a final row without its line
// feed would be missing from the count.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(text.substr(at, end - at));
    return lines;
}

TEST_F(TwoDeployments, CsvStylesForSpreadsheets) {
    const std::string plain = Csv({});
    const std::vector<std::string> lines = Lines(plain);
    // One header and twenty samples.
    ASSERT_EQ(lines.size(), 21u);
    EXPECT_EQ(lines[0],
              "Deployment,Sample,Time,Temperature (°F) [ch 0],Temperature (°C) [ch 0],"
              "Temperature (°F) [ch 3],Temperature (°C) [ch 3]");
    // The first deployment has no channel 3: empty fields, never "nan".
    EXPECT_EQ(lines[1].substr(0, 25), "1,0,1999-01-05T10:56:40Z,");
    // Both channel 3 columns, °F and °C, are empty and come last, hence two commas at the end.
    EXPECT_EQ(lines[1].substr(lines[1].size() - 2), ",,");
    EXPECT_EQ(lines[12].substr(0, 26), "9,1,1999-01-05T13:10:01.5Z");

    const std::string excel = Csv({.excel = true, .delimiter = ';', .decimal = ','});
    const std::vector<std::string> rows = Lines(excel);
    // The UTF-8 byte order mark takes three bytes, so the header text starts at offset 3.
    EXPECT_EQ(rows[0].substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_EQ(rows[0].substr(3, 41), "Deployment;Sample;Time;Date Time;Temperat");
    // The ISO time keeps its point and its Z; the added Date Time column takes the decimal comma.
    EXPECT_EQ(rows[12].substr(0, 49), "9;1;1999-01-05T13:10:01.5Z;1999-01-05 13:10:01,5;");
    // The ISO time's point is at offset 23, so a search from 30 covers only the fields that must
    // use the decimal comma.
    EXPECT_EQ(rows[12].find('.', 30), std::string::npos) << rows[12];
    EXPECT_NE(rows[12].find(','), std::string::npos);
}

TEST_F(TwoDeployments, CsvStyleProblems) {
    EXPECT_EQ(CsvStyleProblem({}), "");
    EXPECT_EQ(CsvStyleProblem({.delimiter = '\t', .decimal = ','}), "");
    // A comma cannot both separate fields and mark decimals, whereas a tab leaves it free for the
    // decimals.
    EXPECT_NE(CsvStyleProblem({.delimiter = ',', .decimal = ','}), "");
    EXPECT_NE(CsvStyleProblem({.delimiter = '|'}), "");
    EXPECT_NE(CsvStyleProblem({.decimal = ';'}), "");
}

TEST_F(TwoDeployments, PythonReadsTheCsvWithItsDates) {
    const std::string path =
        Save("series.csv", Csv({.excel = true, .delimiter = ';', .decimal = ','}));
    std::string output;
    // The utf-8-sig encoding drops the byte order mark, which would otherwise stick to the first
    // column's name. Each row has 8 fields: the plain form's 7 and Date Time. Frame index 11 skips
    // the header and is sample 1 of deployment 9.
    if (!RunPython("pandas", R"(
import csv, sys, pandas
rows = list(csv.reader(open(sys.argv[1], encoding="utf-8-sig", newline=""), delimiter=";"))
assert len(rows) == 21 and all(len(r) == 8 for r in rows), rows
frame = pandas.read_csv(sys.argv[1], sep=";", decimal=",", encoding="utf-8-sig",
                        parse_dates=["Time", "Date Time"])
assert str(frame["Date Time"].dtype) == "datetime64[ns]", frame.dtypes
assert str(frame["Time"].dtype).startswith("datetime64[ns, UTC"), frame.dtypes
assert frame["Temperature (°C) [ch 3]"].isna().sum() == 10
assert frame["Temperature (°C) [ch 0]"].dtype == float
print(frame["Date Time"][11].isoformat())
)",
                   path, output))
        GTEST_SKIP() << "pandas is not installed";
    EXPECT_EQ(output, "1999-01-05T13:10:01.500000\n");
}

TEST_F(TwoDeployments, JsonCarriesItsMeaningAndPandasReadsIt) {
    std::string text;
    WriteJsonTable(table_, options_, text);
    const std::string path = Save("series.json", text);
    std::string output;
    // The file is first read as plain JSON for its metadata, then by pandas as a table with a
    // schema. Time comes back as the text that was written, so the expected output still has its T
    // and Z.
    if (!RunPython("pandas", R"(
import json, sys, pandas
meta = json.load(open(sys.argv[1]))
assert meta["schema_version"] == 1 and meta["zone"] == "UTC", meta
# Two intervals: each deployment gives its own.
assert meta["interval_seconds"] is None
assert [d["interval_seconds"] for d in meta["deployments"]] == [8, 1.5]
assert meta["columns"][2] == {"name": "Temperature (°F) [ch 3]", "quantity": "Temperature",
                              "unit": "°F", "channels": [3]}, meta["columns"]
assert meta["data"][0]["Temperature (°F) [ch 3]"] is None
frame = pandas.read_json(sys.argv[1], orient="table")
assert list(frame.columns[:3]) == ["Deployment", "Sample", "Time"], frame.columns
assert len(frame) == 20 and frame["Temperature (°C) [ch 3]"].isna().sum() == 10
print(frame["Time"][11])
)",
                   path, output))
        GTEST_SKIP() << "pandas is not installed";
    EXPECT_EQ(output, "1999-01-05T13:10:01.5Z\n");
}

TEST_F(TwoDeployments, OpenpyxlReadsTheWorkbook) {
    const std::string path = (folder_ / "series.xlsx").string();
    std::string message;
    // Unlike the CSV and JSON writers, which fill a string, this one writes the file itself and
    // gives the reason for a failure in `message`.
    ASSERT_TRUE(WriteXlsx(table_, options_, path, message)) << message;
    std::string output;
    // Row 1 is the header, so row 2 is the first sample of deployment 1 and row 13 is sample 1 of
    // deployment 9. Column G is °C on channel 3: empty in the former, a number in the latter.
    if (!RunPython("openpyxl", R"(
import sys, datetime, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
assert book.sheetnames == ["Data", "Facts"], book.sheetnames
data, facts = book["Data"], book["Facts"]
assert data.freeze_panes == "A2" and facts.freeze_panes == "A2"
assert data.max_row == 21, data.max_row
head = [c.value for c in data[1]]
assert head[:3] == ["Deployment", "Sample", "Time"] and head[6] == "Temperature (°C) [ch 3]", head
assert data["C2"].value == datetime.datetime(1999, 1, 5, 10, 56, 40), data["C2"].value
assert data["G2"].value is None and isinstance(data["G13"].value, float)
assert data["A13"].value == 9 and data.column_dimensions["G"].width >= len(head[6])
rows = [[c.value for c in r] for r in facts.iter_rows(min_row=2)]
assert [r[:2] for r in rows] == [[41000123, 1], [41000123, 9]], rows
assert rows[0][2] == 'Dock, "north"' and rows[1][2] == "=Pier" and rows[1][4] == 1.5
assert rows[0][6] == "UTC" and rows[0][7] == "unknown" and rows[1][7] == "every block", rows
print(data["C13"].value.isoformat())
)",
                   path, output))
        GTEST_SKIP() << "openpyxl is not installed";
    EXPECT_EQ(output, "1999-01-05T13:10:01.500000\n");
}

TEST_F(TwoDeployments, ManyFilesExportInParallelAsOneByOne) {
    std::vector<std::string> inputs;
    std::vector<std::string> expected;
    TextExport settings;
    settings.units = TemperatureUnits::kCelsius;
    settings.text = options_;
    for (int i = 0; i < 12; ++i) {
        // Each file gets its own sample count, 200 to 211, so a text delivered under the wrong
        // index does not match.
        ArchivePlan plan = UnwrappedPlan(16384, 0x0F, 200 + i);
        plan.deployment = static_cast<std::uint16_t>(i);
        const std::vector<std::uint8_t> bytes = BuildArchive(plan).File();
        inputs.push_back(Save("a" + std::to_string(i) + ".dtf", {bytes.begin(), bytes.end()}));
        expected.push_back(ExportText(*LoadBytes(bytes), settings));
    }
    // One input that is no archive: it must be reported as failed with an empty text and leave the
    // others unharmed.
    inputs.push_back(Save("not.dtf", "no archive"));
    expected.emplace_back();

    std::mutex lock;
    // The filler differs from the empty text expected of the bad file, so an input that is never
    // delivered is noticed.
    std::vector<std::string> texts(inputs.size(), "not delivered");
    std::vector<bool> failed(inputs.size());
    ExportFilesInParallel(inputs, settings, 4,
                          [&](std::size_t i, const ArchiveFile& file, std::string& text) {
                              // The lock is needed for `failed` above all: vector<bool> packs its
                              // elements into shared words, so writes to different indices can
                              // still collide.
                              const std::lock_guard guard(lock);
                              texts[i] = std::move(text);
                              failed[i] = file.error != ArchiveFileError::kNone;
                          });
    EXPECT_EQ(texts, expected);
    EXPECT_TRUE(failed.back());
    // The temperatures in °C only.
    EXPECT_EQ(expected[0].find("°F"), std::string::npos);
    EXPECT_NE(expected[0].find("°C"), std::string::npos);
}

TEST(TableWriters, LongTablesWrittenOnSeveralCoresAreTheSameBytes) {
    // The rule describes Central European Time with summer time from the last Sunday of March to
    // the last Sunday of October, in keeping with the Europe/Berlin name given to the writers.
    const ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    std::vector<std::unique_ptr<LoggerImage>> images;
    std::vector<SeriesCopy> copies;
    for (std::uint16_t d = 0; d < 4; ++d) {
        ArchivePlan plan = UnwrappedPlan(65536, 0x0F, 16000);
        plan.deployment = d;
        plan.startTime += d * 200000;
        images.push_back(LoadBuilt(BuildArchive(plan)));
        // The images live on the heap, so this pointer stays good when the vector of owners grows.
        copies.emplace_back().image = images.back().get();
    }
    const SampleTable table = BuildLoggerSeries(copies).table;
    TableTextOptions one;
    TableTextOptions every = one;
    // The thread setting is the only difference between the two sets of options; the zone is the
    // same in both.
    every.threads = 0;
    every.zone = one.zone = "Europe/Berlin";
    for (const CsvStyle& style : {CsvStyle{}, CsvStyle{.excel = true}}) {
        std::string serial, parallel;
        WriteCsv(table, style, one, serial);
        WriteCsv(table, style, every, parallel);
        EXPECT_EQ(serial.size(), parallel.size());
        // Compared as a truth value so that a mismatch does not print two texts of 64000 rows
        // each.
        EXPECT_TRUE(serial == parallel);
    }
    std::string serial, parallel;
    WriteJsonTable(table, one, serial);
    WriteJsonTable(table, every, parallel);
    EXPECT_TRUE(serial == parallel);
}

}  // namespace
}  // namespace vs::test
