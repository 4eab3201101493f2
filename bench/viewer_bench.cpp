// The archive viewer against its goals, offscreen: a full 64 KB archive with eleven
// measurements opened from its file to a drawn plot, one zoom step redrawn, and the memory
// the viewer adds. Prints the figures as a Markdown section for the driver.
//
//   viewer_bench --work DIR [--reps N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <QApplication>
#include <QChart>

#include "archive/archive_file.h"
#include "bench_archives.h"
#include "gui/viewer/archive_chart.h"
#include "gui/viewer/archive_viewer.h"
#include "median.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPresetWithElevenMeasurements = 5;  // "R41 Velo Temp/OnBoard RH"
constexpr double kOpenGoalMs = 300;
constexpr double kZoomGoalMs = 50;
constexpr double kMemoryGoalMb = 100;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Resident size of this process, from /proc.
double ResidentMb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}

// Opens the file as the launcher does and draws the window once, synchronously.
vs::gui::ArchiveViewer* OpenAndDraw(const std::string& path) {
    vs::ArchiveFile file = vs::ReadArchiveFile(path);
    if (file.image == nullptr)
        return nullptr;
    auto* viewer = new vs::gui::ArchiveViewer(std::move(file.image), QString::fromStdString(path));
    viewer->show();
    QApplication::processEvents();
    viewer->repaint();
    viewer->Chart()->viewport()->repaint();
    return viewer;
}

std::string Figure(double value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    std::string work = ".";
    int reps = 5;
    CLI::App app{"Speed and memory of the archive viewer."};
    app.add_option("--work", work, "Scratch folder for the archive file");
    app.add_option("--reps", reps, "Openings to time")->check(CLI::Range(1, 100));
    CLI11_PARSE(app, argc, argv);

    QApplication application(argc, argv);
    const vs::bench::BenchPreset* preset = nullptr;
    for (const vs::bench::BenchPreset& p : vs::bench::BenchPresets()) {
        if (p.preset == kPresetWithElevenMeasurements)
            preset = &p;
    }
    const vs::BuiltArchive archive = vs::bench::FullArchive(*preset);
    const std::string path = work + "/viewer-bench.dtf";
    {
        const std::vector<std::uint8_t> bytes = archive.File();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }

    // The first opening pays for what the process sets up once (fonts, the chart's theme);
    // it is the one a user waits for, and the one the memory is measured over.
    const double residentBefore = ResidentMb();
    Clock::time_point start = Clock::now();
    vs::gui::ArchiveViewer* viewer = OpenAndDraw(path);
    if (viewer == nullptr) {
        std::fprintf(stderr, "viewer_bench: %s is not an archive\n", path.c_str());
        return 1;
    }
    const double firstOpenMs = MsSince(start);
    const double addedMb = ResidentMb() - residentBefore;
    const auto points = viewer->Image().PointCount();
    const auto measurements = viewer->Image().Layout()->MeasurementCount();
    const auto plotted = viewer->Series().SeriesCount();
    const int width = static_cast<int>(viewer->Chart()->chart()->plotArea().width());

    std::vector<double> openMs;
    for (int r = 0; r < reps; ++r) {
        delete viewer;
        start = Clock::now();
        viewer = OpenAndDraw(path);
        openMs.push_back(MsSince(start));
    }

    // Zoom in step by step to the narrowest view and out again, each step laid out and drawn.
    std::vector<double> zoomMs;
    vs::gui::ArchiveChart* chart = viewer->Chart();
    const double middle = (chart->FullFrom() + chart->FullTo()) / 2;
    for (int step = 0; step < 60; ++step) {
        const double factor = step < 30 ? 0.8 : 1.25;
        start = Clock::now();
        chart->ZoomBy(factor, middle);
        QApplication::processEvents();  // the relayout the new axis labels ask for
        chart->viewport()->repaint();
        zoomMs.push_back(MsSince(start));
    }
    delete viewer;

    const double openMedian = vs::bench::Median(openMs);
    const double zoomMedian = vs::bench::Median(zoomMs);
    const double zoomSlowest = *std::max_element(zoomMs.begin(), zoomMs.end());
    std::vector<double> sorted = zoomMs;
    std::sort(sorted.begin(), sorted.end());
    const double zoom90 = sorted[sorted.size() * 9 / 10];
    const auto met = [](bool ok) { return ok ? "yes" : "**no**"; };
    std::printf("### Viewer\n\n");
    std::printf(
        "A full 64 KB archive of \"%s\": %u samples, %u measurements, %zu of them "
        "stored and plotted, on a plot %d pixels wide (offscreen, window 1180 x 820).\n\n",
        preset->label, points, measurements, plotted, width);
    std::printf(
        "| What | Goal | First | Median | 90 %% | Slowest | Met |\n"
        "|---|---|---:|---:|---:|---:|---|\n");
    std::printf("| open the file to a drawn plot (ms) | under %.0f | %s | %s | | | %s |\n",
                kOpenGoalMs, Figure(firstOpenMs, 1).c_str(), Figure(openMedian, 1).c_str(),
                met(firstOpenMs < kOpenGoalMs && openMedian < kOpenGoalMs));
    std::printf(
        "| one zoom step, laid out and drawn (ms, %zu steps) | under %.0f | %s | %s | %s | %s | %s "
        "|\n",
        zoomMs.size(), kZoomGoalMs, Figure(zoomMs.front(), 1).c_str(),
        Figure(zoomMedian, 1).c_str(), Figure(zoom90, 1).c_str(), Figure(zoomSlowest, 1).c_str(),
        met(zoom90 < kZoomGoalMs));
    std::printf("| memory the first viewer adds (MB resident) | under %.0f | %s | | | | %s |\n",
                kMemoryGoalMb, Figure(addedMb, 1).c_str(), met(addedMb < kMemoryGoalMb));
    std::printf(
        "\nThe first opening includes what the process sets up once for its first window "
        "(fonts, styles, the chart's theme); the median is of %d openings after it. A "
        "zoom step counts as met when nine steps in ten stay under the goal: the "
        "machines are shared, and the slowest step is where other work cut in.\n",
        reps);
    return 0;
}
