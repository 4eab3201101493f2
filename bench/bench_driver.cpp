// The benchmark driver behind scripts/bench (`make bench`): decoding in process, export to
// CSV, and downloads against the emulator at the line's limit, with the machine they ran on.
// Prints the figures as markdown tables and writes them to a file for docs/performance.md.
//
//   bench_driver [--quick | --full] [--jobs N] [--reps N] [--memories KB,..]
//                [--latencies MS,..] [--only SECTIONS] [--markdown FILE]
//                [--update-doc docs/performance.md]
#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "decode_figures.h"
#include "download_runs.h"
#include "machine_info.h"
#include "markdown_table.h"
#include "median.h"
#include "record_figures.h"
#include "report_figures.h"
#include "viewer_figures.h"

namespace {

namespace fs = std::filesystem;
using namespace vs::bench;

// The column headings spell these figures out as well, so a changed target needs its heading
// changed too. 1.05 is wall time over bound, 0.02 is CPU time over wall time.
constexpr double kDecodeTargetMs = 10;
constexpr double kExportTargetMs = 50;
constexpr double kWallTargetRatio = 1.05;
constexpr double kCpuTargetShare = 0.02;
// UpdateDoc looks for both markers by their exact text, and the doc must hold them in this order;
// without them it refuses to write.
constexpr const char* kDocBegin = "<!-- bench-results:begin -->";
constexpr const char* kDocEnd = "<!-- bench-results:end -->";
constexpr const char* kDocNote =
    "<!-- Each part below is replaced by the run that measures it (scripts/bench --update-doc). "
    "-->";
// The names are those handed to show. A part whose name is missing here is still written to the
// doc, after the listed ones.
constexpr const char* kSectionOrder[] = {"decode", "export",   "record", "viewer", "report",
                                         "cpu",    "download", "bound",  "repeat"};

// The sizes of one run. The defaults are those of the quick mode; main sets mode and latenciesMs
// in both modes, then lets --reps, --memories and --latencies replace single fields.
struct Plan {
    std::string mode;
    std::vector<std::uint32_t> memoriesKb{16, 64};
    std::vector<double> latenciesMs;
    int downloadReps = 1;
    int decodeReps = 3;
    int exportReps = 5;
};

std::string Mark(bool met) {
    return met ? "yes" : "**no**";
}

std::string Percent(double share) {
    return Fixed(100.0 * share, 2) + " %";
}

// Divides by 1024, as the peak memory comes in units of 1024 bytes; the CSV sizes in ExportSection
// are divided by 1e6 instead.
std::string Mb(long kb) {
    return Fixed(static_cast<double>(kb) / 1024.0, 1) + " MB";
}

// std::localtime returns storage shared by the whole process. The calls come from begin in main,
// at times when no worker thread is running.
std::string Now() {
    const std::time_t now = std::time(nullptr);
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M %Z", std::localtime(&now));
    return text;
}

// A healthy run's bound, from the traffic the protocol sends: how long the run will take.
double ExpectedSeconds(const DownloadCase& which) {
    // The estimate serves to order the downloads before they start; the bounds in the tables come
    // with each result. The 8 is the number of archives the run reads, and the size goes in as
    // bytes.
    const RunShape shape{which.memoryKb * 1024u, 8, which.latencyMs};
    const BaudCounts pc = ExpectedPcBytes(shape);
    LineCounts counts{pc, ExpectedLoggerBytes(shape), 0, 0, 0};
    for (const auto& [baud, bytes] : pc)
        counts.answers += bytes;  // the logger answers each
    return ComputeBound(counts, shape).Seconds();
}

// Linux shows the running program as a link under /proc, so the default --bin folder is found from
// any working directory. If the link cannot be read, the current directory stands in.
fs::path SelfDirectory() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::current_path() : self.parent_path();
}

// Both verdicts in the last column compare the fastest time, not the median, and 10 ms exactly
// counts as missed.
std::string DecodeSection(const std::vector<DecodeFigure>& figures, int reps) {
    const auto time = [](double fastest, double median) {
        return Fixed(fastest, 2) + " ms (" + Fixed(median, 2) + ")";
    };
    MarkdownTable table({"Preset layout", "Points", "Measurements", "LoadImage", "By value",
                         "By row", "Samples/s", "Values/s", "Under 10 ms"});
    for (const DecodeFigure& f : figures) {
        table.Add({f.label, Fixed(f.points, 0), Fixed(f.measurements, 0),
                   Fixed(f.loadMs, 3) + " ms", time(f.decodeMs, f.medianDecodeMs),
                   time(f.rowsMs, f.medianRowsMs), Scaled(f.samplesPerSecond),
                   Scaled(f.valuesPerSecond),
                   std::string("by row ") + Mark(f.rowsMs < kDecodeTargetMs) + ", by value " +
                       Mark(f.decodeMs < kDecodeTargetMs)});
    }
    return "### Decoding a full 64 KB archive (in process, one core)\n\n"
           "`LoadImage` of the archive, then every measurement of every sample: by value "
           "(`SampleValue` for each) and by row (`SampleValues` for each sample, as the export "
           "does); bench/decode_bench.cpp. The fastest of " +
           std::to_string(reps) +
           " repetitions (other work on the machine only ever adds time), their median in "
           "brackets; the rates are those of the fastest run by row.\n\n" +
           table.Text();
}

std::string ExportSection(const std::vector<ExportFigure>& figures, int reps) {
    MarkdownTable table({"Preset layout", "Points", "Measurements", "Median", "Fastest", "CSV size",
                         "CSV/s", "Peak RSS", "Under 50 ms", "cat floor", "x floor",
                         "At most 2 x"});
    for (const ExportFigure& f : figures) {
        // A failed export has no times to divide by, so its row stops after four of the twelve
        // columns, with the reason under Median.
        if (!f.problem.empty()) {
            table.Add({f.label, "", "", "failed: " + f.problem});
            continue;
        }
        // The rate is in millions of bytes: 5,000,000 bytes in 40 ms are 5 / 0.04 = 125 MB/s. The
        // 1e-3 keeps the quotient finite when the cat time is 0, and catMs > 0 makes the last
        // column a no in that case. An export of 40 ms over a cat of 20 ms is 2.0 and still
        // passes.
        table.Add({f.label, Fixed(f.points, 0), Fixed(f.measurements, 0),
                   Fixed(f.medianMs, 1) + " ms", Fixed(f.fastestMs, 1) + " ms",
                   Fixed(f.csvBytes / 1e6, 2) + " MB",
                   Fixed(f.csvBytes / 1e6 / (f.fastestMs / 1e3), 1) + " MB/s", Mb(f.maxRssKb),
                   Mark(f.fastestMs < kExportTargetMs), Fixed(f.catMs, 1) + " ms",
                   Fixed(f.fastestMs / std::max(f.catMs, 1e-3), 1),
                   Mark(f.catMs > 0 && f.fastestMs <= 2 * f.catMs)});
    }
    return "### Export of a full 64 KB archive to CSV (whole command)\n\n"
           "`vaultscan export FILE -o OUT --format csv`, process start to exit, " +
           std::to_string(reps) +
           " runs each; the target is judged on the fastest run. The floor is `cat` writing the "
           "same CSV, process start to exit, fastest of as many runs.\n\n" +
           table.Text();
}

// Runs of the same memory and latency are gathered into one row. The caller sorts and runs the
// cases in another order, but the map puts the rows by memory first and then by latency. The
// latency works as a key because repeated runs copy the same double from the plan.
std::string DownloadSection(const std::vector<DownloadResult>& results, int jobs) {
    struct Group {
        std::vector<double> wall, ratio, emulatedRatio, cpuShare, overheadUs;
        double bound = 0, emulatedBound = 0;
        long maxRss = 0;
        int failed = 0;
        std::string problem;
    };
    std::map<std::pair<std::uint32_t, double>, Group> groups;
    for (const DownloadResult& r : results) {
        Group& g = groups[{r.which.memoryKb, r.which.latencyMs}];
        // A failed run adds no time to the group, so it cannot pull the median or the worst case;
        // of several reasons the last one is kept.
        if (!r.ok) {
            ++g.failed;
            g.problem = r.problem;
            continue;
        }
        const double wall = r.client.wallSeconds;
        g.wall.push_back(wall);
        g.ratio.push_back(wall / r.bound.Seconds());
        g.emulatedRatio.push_back(wall / r.bound.EmulatedSeconds());
        g.cpuShare.push_back(r.client.CpuSeconds() / wall);
        // What the run took beyond what the emulator's line allows, per answer the PC waited for.
        g.overheadUs.push_back((wall - r.bound.EmulatedSeconds()) * 1e6 /
                               static_cast<double>(std::max<std::uint64_t>(r.counts.answers, 1)));
        // Each good run overwrites the bound, so the table shows that of the last one in the
        // group, while the ratios above use each run's own.
        g.bound = r.bound.Seconds();
        g.emulatedBound = r.bound.EmulatedSeconds();
        g.maxRss = std::max(g.maxRss, r.client.maxRssKb);
    }
    MarkdownTable table({"Memory", "L", "Runs", "Wall", "Bound", "Wall/bound", "Emulator bound",
                         "Wall/emulator bound", "Overhead/answer", "CPU/wall", "Peak RSS",
                         "Within 5 %", "CPU under 2 %"});
    std::string problems;
    for (const auto& [key, g] : groups) {
        const std::string memory = std::to_string(key.first) + " KB";
        const std::string latency = Fixed(key.second, 0) + " ms";
        // No good run means nothing to take a median or maximum of: dereferencing max_element of
        // an empty vector would be undefined.
        if (g.wall.empty()) {
            table.Add({memory, latency, "0", "failed"});
        } else {
            // The row shows median ratios but judges the worst: 1.01, 1.02 and 1.06 print as 1.02
            // and still miss the 5 % target. CPU/wall shows the worst share itself.
            const double worstRatio = *std::max_element(g.ratio.begin(), g.ratio.end());
            const double worstEmulated =
                *std::max_element(g.emulatedRatio.begin(), g.emulatedRatio.end());
            const double worstCpu = *std::max_element(g.cpuShare.begin(), g.cpuShare.end());
            table.Add({memory, latency, std::to_string(g.wall.size()),
                       Fixed(Median(g.wall), 2) + " s", Fixed(g.bound, 2) + " s",
                       Fixed(Median(g.ratio), 4), Fixed(g.emulatedBound, 2) + " s",
                       Fixed(Median(g.emulatedRatio), 4), Fixed(Median(g.overheadUs), 0) + " µs",
                       Percent(worstCpu), Mb(g.maxRss),
                       Mark(worstRatio <= kWallTargetRatio && worstEmulated <= kWallTargetRatio),
                       Mark(worstCpu < kCpuTargetShare)});
        }
        if (g.failed > 0) {
            problems += "- " + memory + ", L = " + latency + ": " + std::to_string(g.failed) +
                        " run(s) failed: " + g.problem + "\n";
        }
    }
    return "### Download of eight full archives at 57600 baud\n\n"
           "`vaultscan get` against `vaultscan-emulator --pace --latency-ms L`, every archive "
           "the whole memory. Wall is the median over the runs; the target columns take the "
           "worst run; " +
           std::to_string(jobs) +
           " downloads ran side by side. The emulator bound leaves out the PC's bytes, which the "
           "emulator hears the "
           "moment they are written; overhead/answer is the wall time beyond it per answer. "
           "CPU/wall is user plus system time of `vaultscan` (wait4) over its wall time.\n\n" +
           table.Text() + (problems.empty() ? "" : "\n" + problems);
}

std::string RepeatSection(const std::vector<RepeatResult>& results) {
    MarkdownTable table({"Memory", "L", "First run", "Repeat run", "Repeat/first",
                         "At most a third", "Folder unchanged", "Proven copies"});
    std::string problems;
    for (const RepeatResult& r : results) {
        const std::string memory = std::to_string(r.memoryKb) + " KB";
        const std::string latency = Fixed(r.latencyMs, 0) + " ms";
        if (!r.ok) {
            table.Add({memory, latency, "failed"});
            problems += "- " + memory + ", L = " + latency + ": " + r.problem + "\n";
            continue;
        }
        // The repeat run passes at a third or less: 12 s and then 3 s give 0.250, a yes. Of the
        // eight archives the current one is read again, which leaves seven that can be proven
        // copies.
        const double ratio = r.repeatSeconds / r.firstSeconds;
        table.Add({memory, latency, Fixed(r.firstSeconds, 2) + " s",
                   Fixed(r.repeatSeconds, 2) + " s", Fixed(ratio, 3), Mark(ratio <= 1.0 / 3.0),
                   Mark(r.folderUnchanged), std::to_string(r.provenCopies) + " of 7"});
    }
    return "### Repeat download of an unchanged logger\n\n"
           "`vaultscan get` twice into the same folder against one `vaultscan-emulator --pace "
           "--latency-ms L` whose eight archives fill the memory, recording into one archive "
           "library. The repeat run reads every archive's header and skips its data when the "
           "folder holds a proven copy (a final, fully checked copy the library knows by its "
           "SHA-256); the current archive is read in full again.\n\n" +
           table.Text() + (problems.empty() ? "" : "\n" + problems);
}

std::string OneArchiveSection(const std::vector<DownloadResult>& results) {
    MarkdownTable table({"Memory", "L", "Wall", "Bound", "Emulator bound", "CPU (user + sys)",
                         "CPU/wall", "Peak RSS"});
    std::string problems;
    for (const DownloadResult& r : results) {
        // A failure gets no row here, only its line under the table.
        if (!r.ok) {
            problems += "- failed: " + r.problem + "\n";
            continue;
        }
        table.Add({std::to_string(r.which.memoryKb) + " KB", Fixed(r.which.latencyMs, 0) + " ms",
                   Fixed(r.client.wallSeconds, 2) + " s", Fixed(r.bound.Seconds(), 2) + " s",
                   Fixed(r.bound.EmulatedSeconds(), 2) + " s",
                   Fixed(r.client.userSeconds, 3) + " + " + Fixed(r.client.systemSeconds, 3) + " s",
                   Percent(r.client.CpuSeconds() / r.client.wallSeconds), Mb(r.client.maxRssKb)});
    }
    return "### Identification and one 64 KB archive over the pseudo-terminal\n\n"
           "bench/one_archive_download.cpp: the retrieval run of the tool with one archive, in a "
           "process that does nothing else.\n\n" +
           table.Text() + (problems.empty() ? "" : "\n" + problems);
}

// The waits are worked out for the first memory size only, so memoriesKb must not be empty; main
// replaces the plan's list only by a list that has entries. The traffic table has a row for each
// size.
std::string BoundSection(const std::vector<std::uint32_t>& memoriesKb, double latencyMs) {
    MarkdownTable waits({"Prescribed wait", "Per run", "Each"});
    const RunShape shape{memoriesKb.front() * 1024u, 8, latencyMs};
    double total = 0;
    for (const PrescribedWait& w : PrescribedWaits(shape)) {
        waits.Add({w.what, std::to_string(w.count), Fixed(w.ms, 0) + " ms"});
        total += static_cast<double>(w.count) * w.ms;
    }
    waits.Add({"**total**", "", Fixed(total / 1000.0, 2) + " s"});

    MarkdownTable traffic(
        {"Memory", "PC bytes 1200 / 57600", "Logger bytes 1200 / 57600", "Line time"});
    for (std::uint32_t kb : memoriesKb) {
        // Line time is worked out from the byte counts alone, both directions added up, so the
        // latency is left at 0.
        const RunShape s{kb * 1024u, 8, 0};
        BaudCounts pc = ExpectedPcBytes(s);
        BaudCounts logger = ExpectedLoggerBytes(s);
        traffic.Add({std::to_string(kb) + " KB",
                     std::to_string(pc[1200]) + " / " + std::to_string(pc[57600]),
                     std::to_string(logger[1200]) + " / " + std::to_string(logger[57600]),
                     Fixed(LineSeconds(pc) + LineSeconds(logger), 2) + " s"});
    }
    return "### What the bound holds\n\n"
           "Per run of eight archives at L = " +
           Fixed(latencyMs, 0) +
           " ms. Where a wake-up answer outlasts the 30 ms pause (L above 5 ms, or 13 ms with the "
           "PC's bytes taking no time) the quiet gap after the wake-up bytes starts once more: "
           "+50 ms.\n\n" +
           waits.Text() +
           "\nTraffic of a healthy run, which each measured run's counters must match:\n\n" +
           traffic.Text();
}

// One part of the results, kept between markers of its own in the doc so that a run of
// some sections leaves the others as they were.
struct Section {
    // Goes into the markers and is the key by which UpdateDoc replaces an older part.
    std::string name;
    std::string text;
};

// UpdateDoc searches for this exact form, down to the newline after the closing marker, so the two
// must change together.
std::string Marked(const Section& section) {
    return "<!-- bench:" + section.name + " -->\n" + section.text + "<!-- /bench:" + section.name +
           " -->\n";
}

// The results section of the doc is rewritten from its parts in a fixed order: the ones
// this run produced, and the ones it kept from earlier runs.
bool UpdateDoc(const std::string& path, const std::vector<Section>& sections, std::string& error) {
    // A file that cannot be opened reads as empty text, so the markers are not found and the
    // function returns before anything is written.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::string doc = text.str();
    const auto begin = doc.find(kDocBegin);
    const auto end = doc.find(kDocEnd);
    if (begin == std::string::npos || end == std::string::npos || end < begin) {
        error = path + " has no " + kDocBegin + " ... " + kDocEnd + " section";
        return false;
    }
    std::map<std::string, std::string> parts;
    // The block stops short of the end marker, which thus outlives the replace below.
    const std::string block = doc.substr(begin, end - begin);
    // The closing markers have a slash before bench and the outer ones a hyphen after it, so
    // neither matches this search.
    for (std::size_t at = block.find("<!-- bench:"); at != std::string::npos;
         at = block.find("<!-- bench:", at + 1)) {
        const auto nameEnd = block.find(" -->", at);
        // 11 is the length of the opening marker up to the name: with the marker at 0, the name
        // cpu ends at 14, and 14 - 0 - 11 leaves its 3 characters.
        const std::string name = block.substr(at + 11, nameEnd - at - 11);
        const std::string close = "<!-- /bench:" + name + " -->\n";
        const auto closeAt = block.find(close, nameEnd);
        if (closeAt == std::string::npos)
            break;
        parts[name] = block.substr(at, closeAt + close.size() - at);
    }
    // This comes after the old parts are read, so a section just run wins over its older text.
    for (const Section& section : sections)
        parts[section.name] = Marked(section);

    std::string rebuilt = std::string(kDocBegin) + "\n" + kDocNote + "\n\n";
    for (const char* name : kSectionOrder) {
        if (const auto part = parts.find(name); part != parts.end()) {
            rebuilt += part->second + "\n";
            // Taking out what is written leaves only the unlisted names for the loop below, which
            // the map gives in alphabetical order.
            parts.erase(part);
        }
    }
    for (const auto& [name, part] : parts)
        rebuilt += part + "\n";
    doc.replace(begin, end - begin, rebuilt);
    std::ofstream out(path, std::ios::trunc);
    out << doc;
    // Flushing first makes a failed write show in the stream state; << alone may only have filled
    // the buffer.
    return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
    bool full = false;
    bool quick = false;
    int jobs = 4;
    // 0 stands for not given; the option itself accepts 1 to 100.
    int reps = 0;
    // Names each section but bound, which has no switch of its own and comes with download.
    std::string only = "decode,export,record,cpu,download,repeat,viewer,report";
    std::string binDir = SelfDirectory().string();
    std::string workDir;
    std::string markdownPath;
    std::string docPath;
    std::vector<std::uint32_t> memoriesKb;
    std::vector<double> latenciesMs;

    CLI::App app{"Vaultscan benchmarks: decoding, export and downloads at the line's limit."};
    app.add_flag("--quick", quick, "16 and 64 KB at L = 0 and 4 ms, one run each (default)");
    app.add_flag("--full", full, "16 and 64 KB at L = 0, 1, 4 and 16 ms, three runs each");
    app.add_option("--jobs", jobs, "Downloads run at the same time")
        ->check(CLI::Range(1, 32))
        ->capture_default_str();
    app.add_option("--reps", reps, "Runs of each download case (overrides the mode)")
        ->check(CLI::Range(1, 100));
    app.add_option("--memories", memoriesKb, "Memory sizes in KB (overrides the mode)")
        ->check(CLI::IsMember({8, 16, 32, 64}))
        ->delimiter(',');
    app.add_option("--latencies", latenciesMs, "Latencies L in ms (overrides the mode)")
        ->check(CLI::Range(0.0, 40.0))
        ->delimiter(',');
    app.add_option("--only", only,
                   "Sections: decode, export, record, cpu, download, repeat, viewer, report")
        ->capture_default_str();
    app.add_option("--bin", binDir, "Folder of the programs")->capture_default_str();
    app.add_option("--work", workDir, "Scratch folder (default: BIN/../bench-work)");
    app.add_option("--markdown", markdownPath,
                   "Markdown file of the figures (default: BIN/../bench-results.md)");
    app.add_option("--update-doc", docPath, "Also replace the results section of this file");
    CLI11_PARSE(app, argc, argv);

    if (quick && full) {
        std::cerr << "bench: --quick and --full exclude each other\n";
        return 2;
    }
    Plan plan;
    if (full) {
        plan.mode = "full";
        plan.latenciesMs = {0, 1, 4, 16};
        plan.downloadReps = 3;
        plan.decodeReps = 5;
        plan.exportReps = 10;
    } else {
        plan.mode = "quick";
        plan.latenciesMs = {0, 4};
    }
    // The overrides come after the mode, so --full --latencies 4 keeps the three runs but at one
    // latency.
    if (reps > 0)
        plan.downloadReps = reps;
    if (!memoriesKb.empty())
        plan.memoriesKb = memoriesKb;
    if (!latenciesMs.empty())
        plan.latenciesMs = latenciesMs;
    // With the programs in build/bin this is build, so scratch files and figures land beside the
    // programs' folder and not in it.
    const fs::path buildDir = fs::path(binDir).parent_path();
    if (workDir.empty())
        workDir = (buildDir / "bench-work").string();
    if (markdownPath.empty())
        markdownPath = (buildDir / "bench-results.md").string();
    std::error_code fsError;
    fs::create_directories(workDir, fsError);
    // The set only answers whether a section was asked for: its order in --only has no effect, and
    // a name given twice runs once.
    std::set<std::string> sections;
    std::stringstream list(only);
    for (std::string s; std::getline(list, s, ',');)
        sections.insert(s);

    const MachineInfo machine = ReadMachineInfo();
    const std::string revision = SourceRevision(VAULTSCAN_SOURCE_DIR);
    const std::string what = plan.mode + " run" + (revision.empty() ? "" : " of " + revision);
    const std::string machineLine =
        std::to_string(machine.processors) + " processors, " + machine.cpuModel + "; " +
        machine.kernel + "; " + machine.compiler +
        (machine.buildType.empty() ? "" : ", " + machine.buildType + " build");
    std::vector<Section> produced;
    int failures = 0;  // measurements that could not be taken (missed targets are no failure)
    // Each section says when it ran and how busy the machine was meanwhile.
    std::string sectionStart;
    std::string loadAtStart;
    // Must be called just before a section's work: show prints whatever start and load the latest
    // call left behind.
    const auto begin = [&] {
        sectionStart = Now();
        loadAtStart = LoadAverage();
    };
    // The second load figure is read here, so a section calls show only once its work is done.
    // measured = false leaves the stamp off, for the bound section, which is calculated. Tables go
    // to standard output and progress to standard error, so redirecting the output gives only the
    // tables.
    const auto show = [&](const std::string& name, const std::string& text, bool measured = true) {
        const std::string stamped = !measured
                                        ? text
                                        : text + "\n*" + what + ", " + sectionStart + ", on " +
                                              machineLine + "; load average " + loadAtStart +
                                              " before, " + LoadAverage() + " after.*\n";
        std::cout << stamped << "\n" << std::flush;
        produced.push_back({name, stamped});
    };

    if (sections.count("decode")) {
        std::cerr << "bench: decoding (decode_bench)...\n";
        begin();
        std::vector<DecodeFigure> figures;
        std::string error;
        // A failure takes the section's place in the output and the run goes on with the others;
        // it is only counted here and turned into the exit code at the end.
        if (RunDecodeBench(binDir, workDir, plan.decodeReps, figures, error)) {
            show("decode", DecodeSection(figures, plan.decodeReps));
        } else {
            ++failures;
            show("decode", "### Decoding\n\nfailed: " + error + "\n");
        }
    }
    if (sections.count("export")) {
        std::cerr << "bench: export to CSV...\n";
        begin();
        const std::vector<ExportFigure> figures = RunExports(binDir, workDir, plan.exportReps);
        failures += static_cast<int>(std::count_if(
            figures.begin(), figures.end(), [](const auto& f) { return !f.problem.empty(); }));
        show("export", ExportSection(figures, plan.exportReps));
    }

    // A section that a child program measures and words itself, or its failure.
    const auto measured = [&](const std::string& name, const std::string& title, auto run) {
        begin();
        std::string text;
        std::string error;
        // run has to fill text and return true, or fill error and return false. It is called at
        // once, so the callers' lambdas may capture by reference.
        if (run(text, error)) {
            show(name, text);
        } else {
            ++failures;
            show(name, "### " + title + "\n\nfailed: " + error + "\n");
        }
    };
    if (sections.count("record")) {
        std::cerr << "bench: a logger's series, 100 exports, the library at 10,000...\n";
        measured("record", "A logger's record", [&](std::string& text, std::string& error) {
            return RunRecordBench(binDir, workDir, plan.exportReps, text, error);
        });
    }

    const Tools tools{binDir, workDir};
    if (sections.count("cpu")) {
        std::cerr << "bench: identification and one 64 KB archive...\n";
        begin();
        // The fields are memory in KB, latency and repetition. This comes before the threaded
        // sections start, so the driver runs no other download beside it.
        const DownloadResult one = RunOneArchive(tools, {64, 0, 0});
        failures += one.ok ? 0 : 1;
        show("cpu", OneArchiveSection({one}));
    }
    if (sections.count("viewer")) {
        std::cerr << "bench: the archive viewer (viewer_bench, offscreen)...\n";
        measured("viewer", "Viewer", [&](std::string& text, std::string& error) {
            return RunViewerBench(binDir, workDir, plan.decodeReps, text, error);
        });
    }
    if (sections.count("report")) {
        std::cerr << "bench: the printed report of 100 archives (report_bench)...\n";
        measured("report", "Printed report of 100 archives",
                 [&](std::string& text, std::string& error) {
                     return RunReportBench(binDir, workDir, plan.decodeReps, text, error);
                 });
    }
    if (sections.count("download")) {
        begin();
        std::vector<DownloadCase> cases;
        // One case for each repetition, latency and size: without overrides the full mode makes 3
        // x 4 x 2 = 24, the quick one 1 x 2 x 2 = 4.
        for (int r = 0; r < plan.downloadReps; ++r) {
            for (double latency : plan.latenciesMs) {
                for (std::uint32_t kb : plan.memoriesKb)
                    cases.push_back({kb, latency, r});
            }
        }
        // The longest runs first, so that the ones side by side end about together.
        std::stable_sort(cases.begin(), cases.end(),
                         [](const DownloadCase& a, const DownloadCase& b) {
                             // Repetitions of one case compare equal, and the stable sort leaves
                             // them in order.
                             return ExpectedSeconds(a) > ExpectedSeconds(b);
                         });
        // Sized before the threads start: each worker writes only the slots it drew, so the vector
        // needs no lock and must not grow.
        std::vector<DownloadResult> results(cases.size());
        std::atomic<std::size_t> next{0};
        std::mutex printing;
        const auto worker = [&] {
            // fetch_add returns the value before the addition, so no two workers draw the same
            // index. Each worker ends on one draw past the end: 4 workers and 4 cases leave the
            // counter at 8.
            for (std::size_t i; (i = next.fetch_add(1)) < cases.size();) {
                results[i] = RunGet(tools, cases[i]);
                const DownloadResult& r = results[i];
                // Held only for the printing, after RunGet has returned, so the downloads
                // themselves do not wait for each other.
                const std::lock_guard lock(printing);
                std::cerr << "bench: download " << r.which.memoryKb
                          << " KB, L = " << r.which.latencyMs << " ms, run "
                          << r.which.repetition + 1 << ": "
                          << (r.ok ? Fixed(r.client.wallSeconds, 2) + " s, bound " +
                                         Fixed(r.bound.Seconds(), 2) + " s"
                                   : "failed: " + r.problem)
                          << "\n";
            }
        };
        std::cerr << "bench: " << cases.size() << " downloads, " << jobs << " at a time...\n";
        std::vector<std::thread> threads;
        for (int j = 0; j < jobs; ++j)
            threads.emplace_back(worker);
        for (std::thread& t : threads)
            t.join();
        failures += static_cast<int>(
            std::count_if(results.begin(), results.end(), [](const auto& r) { return !r.ok; }));
        show("download", DownloadSection(results, jobs));
        show("bound", BoundSection(plan.memoriesKb, 0), false);
    }

    if (sections.count("repeat")) {
        std::cerr << "bench: repeat downloads of an unchanged 64 KB logger...\n";
        begin();
        std::vector<RepeatResult> repeats(plan.latenciesMs.size());
        std::vector<std::thread> threads;
        // One thread per latency, not limited by --jobs. i is captured by value because the loop
        // goes on changing it while the thread runs; the slot it picks is that thread's alone.
        for (std::size_t i = 0; i < plan.latenciesMs.size(); ++i) {
            threads.emplace_back(
                [&, i] { repeats[i] = RunRepeat(tools, 64, plan.latenciesMs[i]); });
        }
        for (std::thread& t : threads)
            t.join();
        failures += static_cast<int>(
            std::count_if(repeats.begin(), repeats.end(), [](const auto& r) { return !r.ok; }));
        show("repeat", RepeatSection(repeats));
    }

    // Holds this run's sections only and replaces the whole file, unlike the doc, where sections
    // not run keep their text.
    std::string results;
    for (const Section& section : produced)
        results += Marked(section) + "\n";
    std::ofstream(markdownPath, std::ios::trunc) << results;
    std::cerr << "bench: figures written to " << markdownPath << "\n";
    // By now the figures file has been dealt with, so a doc without its markers does not keep the
    // figures from it.
    if (!docPath.empty()) {
        std::string error;
        if (!UpdateDoc(docPath, produced, error)) {
            std::cerr << "bench: " << error << "\n";
            return 1;
        }
        std::cerr << "bench: " << docPath << " updated\n";
    }
    // Exit code 1 covers a failed measurement or doc update, 2 the two modes given together.
    if (failures > 0) {
        std::cerr << "bench: " << failures << " measurement(s) failed; see the tables\n";
        return 1;
    }
    return 0;
}
