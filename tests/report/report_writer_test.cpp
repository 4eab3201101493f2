// The printed report read back as a reader gets it: its words (pdftotext), its fonts
// (pdffonts), its paper (pdfinfo) and its pages rendered (pdftoppm), all from poppler.
#include "report/report_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "core/version.h"
#include "image/archive_builder.h"
#include "library/file_digest.h"
#include "report/paper_size.h"
#include "support/image_fixtures.h"
#include "support/scratch_folder.h"

namespace vs {
namespace {

// The shell's output is thrown away, so the exit status alone carries the answer: 0 means the
// lookup succeeded.
bool HavePoppler() {
    return std::system("command -v pdftotext pdftoppm pdffonts pdfinfo >/dev/null 2>&1") == 0;
}

// Tests on this fixture are skipped where the PDF tools are not found. Archives, reports and tool
// output go to paths from Path(), so the tests share no files by name with the source tree.
class ReportWriter : public test::ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        // GTEST_SKIP in SetUp keeps the test body from running, while TearDown still runs; the
        // base SetUp has therefore been called before this point.
        if (!HavePoppler())
            GTEST_SKIP() << "poppler-utils is not installed";
    }

    // Builds an archive in memory, writes it under the scratch folder and returns its path. The
    // deployment number also goes into SampleBytes as its last argument.
    std::string Archive(const std::string& name, std::uint16_t deployment, std::size_t samples) {
        ArchivePlan plan;  // temperature and humidity
        plan.deployment = deployment;
        plan.samples = test::SampleBytes(samples, 3, deployment);
        const std::string path = Path(name);
        const BuiltArchive built = BuildArchive(plan);
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete before its path is returned.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(built.File().data()),
                   static_cast<std::streamsize>(built.File().size()));
        return path;
    }

    // What a tool makes of the PDF: its standard output.
    std::string Run(const std::string& command) {
        // Each call overwrites the same file, so the text has to be read before the next tool
        // runs.
        const std::string out = Path("out.txt");
        // Error output is merged into the file, so a tool's complaint shows up in the returned
        // text. A failing tool is reported with its command, but the test goes on.
        EXPECT_EQ(std::system((command + " > " + out + " 2>&1").c_str()), 0) << command;
        return ReadText(out);
    }
};

TEST_F(ReportWriter, OneSectionPerDeploymentWithEverythingAReaderNeeds) {
    const std::string first = Archive("first.dtf", 3, 400);
    const std::string second = Archive("second.dtf", 4, 200);
    const LimitRules limits = ReadLimitArgument("Temperature (°C)", "0..30");
    ASSERT_EQ(limits.problem, "");
    CalibrationEntry calibration;
    calibration.serial = 41000123;
    calibration.measurement = "RH (%)";
    calibration.correction.offset = -1.5;
    calibration.correction.unit = "%";
    calibration.setBy = "J. Doe";
    calibration.source = "cal.json";
    ReportRequest request;
    // The missing file stands between two good ones, which shows that the writer carries on after
    // a failure and still reaches the last archive.
    request.files = {first, Path("missing.dtf"), second};
    request.output = Path("report.pdf");
    request.options.evaluation.rules = limits.rules;
    request.options.evaluation.after = 60;
    request.options.calibrated = true;
    // The pair is a pointer and a count, so the local calibration has to stay alive until the
    // report is written.
    request.options.calibrations = {&calibration, 1};
    request.options.paper = Paper::kA4;
    request.options.base = TimeBase::kUtc;
    const std::vector<ExportResult> problems = WriteReportOfFiles(request);
    ASSERT_EQ(problems.size(), 1u);  // the missing file, left out
    EXPECT_EQ(problems[0].problem, ExportProblem::kUnreadable);

    // With -layout the words of one printed line stay together, which the longer phrases below
    // rely on.
    const std::string text = Run("pdftotext -layout " + request.output + " -");
    // The items are wrapped in std::string so that the braced list has one element type. A phrase
    // that is not found does not stop the search for the others.
    for (const std::string& words : {
             std::string("Logger 41000123, deployment 3: Lake Temp 1998"),
             std::string("Logger 41000123, deployment 4"),
             Sha256OfArchiveFile(first).sha256,
             Sha256OfArchiveFile(second).sha256,
             std::string(VersionLine("Vaultscan")),
             std::string("Statistics"),
             std::string("Excursions"),
             std::string("Limits of Temperature (°C): 0 to 30 °C (--limit)"),
             std::string("RH (%) [calibrated]"),
             std::string("RH (%): calibrated, offset -1.5 %, set by J. Doe (cal.json)"),
             std::string("activation energy 83.144 kJ/mol"),
             std::string("Signature"),
         }) {
        EXPECT_NE(text.find(words), std::string::npos) << words;
    }
    // The unreadable file is named in the returned problems and not in the printed report.
    EXPECT_EQ(text.find("missing.dtf"), std::string::npos);

    // Every font is embedded; the pages are A4 and every one of them renders.
    const std::string fonts = Run("pdffonts " + request.output);
    EXPECT_NE(fonts.find("DejaVu"), std::string::npos) << fonts;
    // pdffonts prints yes or no in its embedded, subset and Unicode columns, so a "no" in one of
    // these columns fails the check.
    EXPECT_EQ(fonts.find(" no "), std::string::npos) << fonts;
    const std::string info = Run("pdfinfo " + request.output);
    // A4 is 210 by 297 mm; 210 / 25.4 * 72 gives 595.276 points and 297 / 25.4 * 72 gives 841.89.
    EXPECT_NE(info.find("595.276 x 841.89 pts (A4)"), std::string::npos) << info;
    // The last argument is a prefix to which pdftoppm adds a page number and extension. The
    // returned text is not needed, since Run already checks the exit status.
    Run("pdftoppm -r 40 -png " + request.output + " " + Path("page"));
    int pages = 0;
    // The folder also holds the archives, the report and out.txt, hence the test on the file name.
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
        if (entry.path().filename().string().starts_with("page")) {
            ++pages;
            EXPECT_GT(std::filesystem::file_size(entry.path()), 2000u) << entry.path();
        }
    }
    EXPECT_GE(pages, 2);
}

TEST_F(ReportWriter, LetterPaperAndNeverOverAnArchive) {
    const std::string archive = Archive("a.dtf", 1, 50);
    // The bytes are read before the call, so the comparison below shows whether the refused write
    // changed the archive.
    const std::vector<std::uint8_t> before = ReadBytes(archive);
    ReportRequest request;
    request.files = {archive};
    // The output is the same path as the input; the request has to be refused before the file is
    // opened for writing.
    request.output = archive;
    const std::vector<ExportResult> refused = WriteReportOfFiles(request);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].problem, ExportProblem::kNotWritten);
    EXPECT_EQ(ReadBytes(archive), before);

    // The same request, still listing the archive, succeeds once its output points elsewhere.
    request.output = Path("letter.pdf");
    request.options.paper = Paper::kLetter;
    EXPECT_TRUE(WriteReportOfFiles(request).empty());
    // Letter is 8.5 by 11 inches, and at 72 points to the inch that makes 612 by 792.
    EXPECT_NE(Run("pdfinfo " + request.output).find("612 x 792 pts (letter)"), std::string::npos);
    // Without limits the report says so, and that the values are as recorded.
    const std::string text = Run("pdftotext " + request.output + " -");
    EXPECT_NE(text.find("No limits were given."), std::string::npos);
    EXPECT_NE(text.find("Calibration: not applied; values as recorded."), std::string::npos);
}

// The territory decides and not the language: en_US gives Letter, en_GB gives A4. A name without a
// territory, or an empty one, falls back to A4. These checks need no PDF tools, so they run
// without the fixture.
TEST(PaperOfLocale, LetterWhereTheTerritoryPrintsOnIt) {
    EXPECT_EQ(PaperOfLocaleName("en_US.UTF-8"), Paper::kLetter);
    EXPECT_EQ(PaperOfLocaleName("es_MX"), Paper::kLetter);
    EXPECT_EQ(PaperOfLocaleName("de_DE.UTF-8"), Paper::kA4);
    EXPECT_EQ(PaperOfLocaleName("en_GB"), Paper::kA4);
    EXPECT_EQ(PaperOfLocaleName("C.UTF-8"), Paper::kA4);
    EXPECT_EQ(PaperOfLocaleName(""), Paper::kA4);
    // Upper case is accepted in a paper name, and a size that is not offered gives an empty result
    // instead of a default.
    EXPECT_EQ(PaperNamed("LETTER"), Paper::kLetter);
    EXPECT_FALSE(PaperNamed("A5"));
}

}  // namespace
}  // namespace vs
