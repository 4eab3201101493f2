// The archive viewer against its goals, offscreen: a full 64 KB archive with eleven
// measurements opened from its file to a drawn plot, from the start of a process of its own
// as a user waits for it and once more in a process that has drawn a window before; one zoom
// step redrawn with five series on three axes; and the memory the viewer adds. Prints the
// figures as a Markdown section for the driver.
//
//   viewer_bench --work DIR [--reps N]
//   viewer_bench --draw-once FILE     (the child each process start is timed with)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <QApplication>
#include <QChart>

#include "archive/archive_file.h"
#include "archive/archive_series.h"
#include "bench_archives.h"
#include "child_process.h"
#include "gui/viewer/archive_chart.h"
#include "gui/viewer/archive_viewer.h"
#include "median.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPresetWithElevenMeasurements = 5;  // "R41 Velo Temp/OnBoard RH"
constexpr double kOpenGoalMs = 80;                // process start to drawn plot
constexpr double kZoomGoalMs = 20;                // median, five series on three axes
constexpr double kMemoryGoalMb = 100;
constexpr int kZoomSeries = 5;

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

long long SteadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

// Notes the first paint of a widget.
class PaintWatch : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* event) override {
        painted = painted || event->type() == QEvent::Paint;
        return false;
    }
};

// Lets the event loop lay out and paint `widget` as a shown window gets painted, and paints
// it at once if that has not happened after a few rounds.
void DrawNow(QWidget* widget, QWidget* window) {
    PaintWatch watch;
    widget->installEventFilter(&watch);
    for (int round = 0; round < 10 && !watch.painted; ++round)
        QApplication::processEvents();
    if (!watch.painted)
        window->repaint();
    widget->removeEventFilter(&watch);
}

// Opens the file as the launcher does and shows the window until its plot has been drawn.
vs::gui::ArchiveViewer* OpenAndDraw(const std::string& path) {
    vs::ArchiveFile file = vs::ReadArchiveFile(path);
    if (file.image == nullptr)
        return nullptr;
    auto* viewer = new vs::gui::ArchiveViewer(std::move(file.image), QString::fromStdString(path));
    viewer->resize(1180, 820);  // the offscreen screen is smaller than a real one
    viewer->show();
    DrawNow(viewer->Chart()->viewport(), viewer);
    return viewer;
}

double DecodeMs(const vs::LoggerImage& image) {
    const Clock::time_point start = Clock::now();
    const vs::ArchiveSeries series(image);
    return MsSince(start);
}

// The child: a fresh process that opens the file and draws it, then tells when the plot was
// drawn (steady clock, shared by every process of the machine) and how long decoding the
// archive's series takes once the window has been drawn.
int DrawOnce(const std::string& path, int argc, char** argv) {
    QApplication application(argc, argv);
    vs::gui::ArchiveViewer* viewer = OpenAndDraw(path);
    if (viewer == nullptr)
        return 1;
    const long long drawn = SteadyNs();
    const double after = DecodeMs(viewer->Image());
    std::printf("%lld %.3f\n", drawn, after);
    std::fflush(stdout);
    return 0;
}

struct ProcessOpening {
    double drawnMs = 0;  // process start to drawn plot
    double decodeAfterQtMs = 0;
};

std::optional<ProcessOpening> OpenInNewProcess(const std::string& self, const std::string& path,
                                               const std::string& work) {
    vs::bench::ChildProcess child;
    std::string error;
    const long long start = SteadyNs();
    if (!child.Start({self, "--draw-once", path}, "", work + "/viewer_child.err", error))
        return std::nullopt;
    const std::optional<std::string> line = child.ReadLine(std::chrono::seconds(30));
    if (!child.Wait().Succeeded() || !line)
        return std::nullopt;
    std::istringstream fields(*line);
    long long drawn = 0;
    ProcessOpening opening;
    if (!(fields >> drawn >> opening.decodeAfterQtMs))
        return std::nullopt;
    opening.drawnMs = static_cast<double>(drawn - start) / 1e6;
    return opening;
}

std::string Figure(double value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    std::string work = ".";
    std::string drawOnce;
    int reps = 5;
    CLI::App app{"Speed and memory of the archive viewer."};
    app.add_option("--work", work, "Scratch folder for the archive file");
    app.add_option("--reps", reps, "Openings to time")->check(CLI::Range(1, 100));
    app.add_option("--draw-once", drawOnce, "Open and draw FILE once, report the time and exit");
    CLI11_PARSE(app, argc, argv);
    if (!drawOnce.empty())
        return DrawOnce(drawOnce, argc, argv);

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

    // What a user waits for: a process of its own started, the file opened, the plot drawn.
    std::vector<double> processMs;
    std::vector<double> decodeBeforeMs;
    std::vector<double> decodeAfterMs;
    for (int r = 0; r < reps; ++r) {
        const std::optional<ProcessOpening> opening = OpenInNewProcess(argv[0], path, work);
        if (!opening) {
            std::fprintf(stderr, "viewer_bench: the child process failed (see %s)\n",
                         (work + "/viewer_child.err").c_str());
            return 1;
        }
        processMs.push_back(opening->drawnMs);
        decodeAfterMs.push_back(opening->decodeAfterQtMs);
    }
    // The same decoding in this process, which has not started Qt yet.
    {
        const vs::ArchiveFile file = vs::ReadArchiveFile(path);
        for (int r = 0; r < reps && file.image != nullptr; ++r)
            decodeBeforeMs.push_back(DecodeMs(*file.image));
    }

    QApplication application(argc, argv);
    // The first opening of this process pays for what the process sets up once (fonts, the
    // chart's theme); the memory is measured over it.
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

    // Five series on three axes: the temperature of channel 3 switched off in the legend.
    vs::gui::ArchiveChart* chart = viewer->Chart();
    std::size_t shown = 0;
    std::vector<std::string> units;
    for (std::size_t s = 0; s < viewer->Series().SeriesCount(); ++s) {
        if (!chart->SeriesShown(s))
            continue;
        if (shown == kZoomSeries) {
            chart->SetSeriesShown(s, false);
            continue;
        }
        ++shown;
        const std::string& unit = viewer->Series().Info(s).unit;
        if (std::find(units.begin(), units.end(), unit) == units.end())
            units.push_back(unit);
    }
    QApplication::processEvents();

    // Zoom in step by step to the narrowest view and out again, each step laid out and drawn.
    std::vector<double> zoomMs;
    const double middle = (chart->FullFrom() + chart->FullTo()) / 2;
    for (int step = 0; step < 60; ++step) {
        const double factor = step < 30 ? 0.8 : 1.25;
        start = Clock::now();
        chart->ZoomBy(factor, middle);
        DrawNow(chart->viewport(), chart->viewport());
        zoomMs.push_back(MsSince(start));
    }
    delete viewer;

    const double processMedian = vs::bench::Median(processMs);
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
        "stored, on a plot %d pixels wide (offscreen, window 1180 x 820); the zoom steps "
        "with %zu series shown on %zu value axes.\n\n",
        preset->label, points, measurements, plotted, width, shown, units.size());
    std::printf(
        "| What | Goal | First | Median | 90 %% | Slowest | Met |\n"
        "|---|---|---:|---:|---:|---:|---|\n");
    std::printf(
        "| process start to a drawn plot (ms, %d processes) | at most %.0f | %s | %s | | %s | "
        "%s |\n",
        reps, kOpenGoalMs, Figure(processMs.front(), 1).c_str(), Figure(processMedian, 1).c_str(),
        Figure(*std::max_element(processMs.begin(), processMs.end()), 1).c_str(),
        met(processMedian <= kOpenGoalMs));
    std::printf(
        "| open the file to a drawn plot, in a process that drew one before (ms) | | %s | %s "
        "| | | |\n",
        Figure(firstOpenMs, 1).c_str(), Figure(openMedian, 1).c_str());
    std::printf(
        "| one zoom step, laid out and drawn (ms, %zu steps) | at most %.0f | %s | %s | %s | %s | "
        "%s |\n",
        zoomMs.size(), kZoomGoalMs, Figure(zoomMs.front(), 1).c_str(),
        Figure(zoomMedian, 1).c_str(), Figure(zoom90, 1).c_str(), Figure(zoomSlowest, 1).c_str(),
        met(zoomMedian <= kZoomGoalMs));
    std::printf("| decoding the series, before Qt starts (ms) | | %s | %s | | | |\n",
                Figure(decodeBeforeMs.front(), 2).c_str(),
                Figure(vs::bench::Median(decodeBeforeMs), 2).c_str());
    std::printf("| decoding the series, after the first window (ms) | | %s | %s | | | |\n",
                Figure(decodeAfterMs.front(), 2).c_str(),
                Figure(vs::bench::Median(decodeAfterMs), 2).c_str());
    std::printf("| memory the first viewer adds (MB resident) | under %.0f | %s | | | | %s |\n",
                kMemoryGoalMb, Figure(addedMb, 1).c_str(), met(addedMb < kMemoryGoalMb));
    std::printf(
        "\nA process start is timed from before the fork to the moment the plot is drawn, "
        "in a child of its own each time; the median is the goal's measure. The openings in "
        "a process that drew a window before leave out the start of the process and of Qt "
        "(the first of them still pays for fonts and the chart's theme). A plot counts as "
        "drawn when its first paint after the change has run. Decoding is timed in this "
        "process before Qt starts, and in each child after its window is drawn: equal "
        "figures mean Qt's start leaves nothing that slows the decoding down.\n");
    return 0;
}
