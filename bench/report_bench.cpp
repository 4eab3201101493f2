// A printed report of 100 full 64 KB archives (temperature and humidity, a limit on each,
// excursions counted after 15 minutes), from the files to the written PDF, against the goal
// of 5 s. Prints the figures as a Markdown section for the driver.
//
//   report_bench --work DIR [--reps N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "archive/archive_file.h"
#include "bench_archives.h"
#include "markdown_table.h"
#include "median.h"
#include "report/report_writer.h"

namespace {

using Clock = std::chrono::steady_clock;

// The same archive's bytes are written this many times, so the files differ in name only.
constexpr int kArchives = 100;
// A position in the BenchPresets() list, so reordering that list changes which archive is
// measured.
constexpr int kTemperatureAndHumidity = 4;  // "R41 Velo Temp/RH"
constexpr double kGoalSeconds = 5;

// Pages of a PDF as cairo writes them: one page object each.
int PageCount(const std::string& path) {
    // A file that can't be opened reads as an empty string and counts as 0 pages.
    std::ifstream in(path, std::ios::binary);
    const std::string pdf{std::istreambuf_iterator<char>(in), {}};
    int pages = 0;
    for (std::size_t at = pdf.find("/Type /Page"); at != std::string::npos;
         at = pdf.find("/Type /Page", at + 1)) {
        // The search text is also the start of "/Type /Pages", the page tree's node, so twelve
        // characters are compared to leave that out: one tree node and three pages give four hits
        // and a count of 3.
        if (pdf.compare(at, 12, "/Type /Pages") != 0)
            ++pages;
    }
    return pages;
}

}  // namespace

int main(int argc, char** argv) {
    std::string work;
    int reps = 3;
    CLI::App app{"The printed report of 100 archives against its goal"};
    app.add_option("--work", work, "Scratch folder")->required();
    app.add_option("--reps", reps, "Repetitions")->check(CLI::Range(1, 100));
    // Returns from main on a bad argument or --help. Past this point `reps` is at least 1, so
    // `seconds` has an element for min_element and the median.
    CLI11_PARSE(app, argc, argv);

    const std::filesystem::path folder = std::filesystem::path(work) / "report";
    std::filesystem::create_directories(folder);
    const vs::BuiltArchive archive =
        vs::bench::FullArchive(vs::bench::BenchPresets()[kTemperatureAndHumidity]);
    const std::vector<std::uint8_t> bytes = archive.File();
    vs::ReportRequest request;
    for (int i = 0; i < kArchives; ++i) {
        const std::string path = (folder / ("archive-" + std::to_string(i) + ".dtf")).string();
        // The temporary stream closes at the end of this statement, so each file is complete
        // before the report reads it.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        request.files.push_back(path);
    }
    std::vector<vs::LimitRule> rules = vs::ReadLimitArgument("Temperature (°C)", "2..8").rules;
    // at(0) throws if the argument gave no rule, so the report can't be timed with the humidity
    // limit missing.
    rules.push_back(vs::ReadLimitArgument("RH (%)", "..70").rules.at(0));
    request.options.evaluation.rules = rules;
    // In seconds: 15 minutes x 60 = 900.
    request.options.evaluation.after = 900;
    request.options.paper = vs::Paper::kA4;
    request.output = (folder / "report.pdf").string();

    std::vector<double> seconds;
    for (int r = 0; r < reps; ++r) {
        // Only the report call is timed; writing the archives comes before the loop and counting
        // pages after it. Each run writes to the same path.
        const auto start = Clock::now();
        const std::vector<vs::ExportResult> problems = vs::WriteReportOfFiles(request);
        seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        // A single reported problem ends the bench, so no figures are printed for a report with
        // problems.
        if (!problems.empty()) {
            std::fprintf(stderr, "report_bench: %s\n", problems.front().message.c_str());
            return 1;
        }
    }
    // Read again just for the sample count in the table, outside the timing; a file without an
    // image shows 0.
    const vs::ArchiveFile first = vs::ReadArchiveFile(request.files.front());
    const std::uint32_t samples = first.image != nullptr ? first.image->PointCount() : 0;
    const double fastest = *std::min_element(seconds.begin(), seconds.end());
    vs::bench::MarkdownTable table(
        {"Archives", "Samples each", "Pages", "PDF size", "Median", "Fastest", "Under 5 s"});
    table.Add({std::to_string(kArchives), std::to_string(samples),
               std::to_string(PageCount(request.output)),
               vs::bench::Fixed(std::filesystem::file_size(request.output) / 1e6, 2) + " MB",
               vs::bench::Fixed(vs::bench::Median(seconds), 2) + " s",
               vs::bench::Fixed(fastest, 2) + " s", fastest < kGoalSeconds ? "yes" : "NO"});
    std::printf(
        "### Printed report of 100 archives\n\n"
        "`WriteReportOfFiles`: 100 full 64 KB archives read, their limits and excursions "
        "worked out, plotted and set on A4, the PDF written; %d runs, the goal judged on "
        "the fastest.\n\n%s",
        reps, table.Text().c_str());
    // Has to come after the table is filled, because the page count and the size are read from the
    // PDF in this folder.
    std::filesystem::remove_all(folder);
    return 0;
}
