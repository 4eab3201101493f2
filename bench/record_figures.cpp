/*
 * Runs the benchmark programs, the export command and `cat` as child processes, and turns their
 * times into a markdown table of goals met or missed. RunRecordBench depends on its order:
 * record_bench goes first, because the archives and CSV files it leaves in the work folder are the
 * input of the export command and of `cat`. A benchmark program that fails ends the run with an
 * error. A time of 0 stands for a failed measurement throughout and counts as a missed goal.
 */
#include "record_figures.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "child_process.h"
#include "markdown_table.h"

namespace vs::bench {

namespace fs = std::filesystem;

namespace {

// Limits in milliseconds, except the last, which is a ratio to the time of `cat`. The table's goal
// column states them again as text, so change both together.
constexpr double kSeriesTargetMs = 1000;
constexpr double kListTargetMs = 100;
constexpr double kAddTargetMs = 10000;
constexpr double kFloorFactor = 2;

bool ReadJson(const std::string& path, nlohmann::json& json) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions off, the parser returns a discarded value for bad text. A file that cannot
    // be opened gives empty text and ends the same way.
    json = nlohmann::json::parse(text.str(), nullptr, false);
    return !json.is_discarded();
}

std::string Mark(bool met) {
    return met ? "yes" : "**no**";
}

// One decimal below 100 ms, none from there on: 42.31 gives "42.3 ms" and 250.4 gives "250 ms".
std::string Ms(double ms) {
    return Fixed(ms, ms < 100 ? 1 : 0) + " ms";
}

// Fastest wall time of `argv` in ms, stdout to `output`; 0 when it failed.
double FastestMs(const std::vector<std::string>& argv, const std::string& output,
                 const std::string& errors, int repetitions) {
    std::vector<double> ms;
    for (int r = 0; r < repetitions; ++r) {
        ChildProcess child;
        std::string error;
        if (!child.Start(argv, output, errors, error))
            return 0;
        const ChildUsage usage = child.Wait();
        // One failed repetition voids the whole measurement; a process that stopped early could
        // otherwise pass for the fastest.
        if (!usage.Succeeded())
            return 0;
        ms.push_back(usage.wallSeconds * 1e3);
    }
    // The list is empty when no repetitions were asked for, and min_element would then return an
    // end iterator that must not be read.
    return ms.empty() ? 0 : *std::min_element(ms.begin(), ms.end());
}

}  // namespace

// `cat` only reads the inputs and writes them out again, which makes its time a yardstick for
// producing the same bytes.
double CatFloorMs(const std::vector<std::string>& inputs, const std::string& output,
                  int repetitions) {
    std::vector<std::string> argv{"/bin/cat"};
    argv.insert(argv.end(), inputs.begin(), inputs.end());
    return FastestMs(argv, output, output + ".err", repetitions);
}

bool RunRecordBench(const std::string& binDir, const std::string& workDir, int repetitions,
                    std::string& section, std::string& error) {
    const std::string figuresPath = workDir + "/record_bench.json";
    // Started once, since record_bench repeats its own measurements through --reps. Its standard
    // output becomes the JSON file read below; the time returned here serves only to tell success
    // from failure.
    if (FastestMs(
            {binDir + "/record_bench", "--work", workDir, "--reps", std::to_string(repetitions)},
            figuresPath, workDir + "/record_bench.err", 1) == 0) {
        error = "record_bench failed (see " + workDir + "/record_bench.err)";
        return false;
    }
    nlohmann::json figures;
    if (!ReadJson(figuresPath, figures) || !figures.contains("series")) {
        error = "cannot read " + figuresPath;
        return false;
    }
    const std::string listPath = workDir + "/library_bench.json";
    // The filter takes the three listings and leaves out BM_ProvenCopy. The JSON goes to its own
    // file, apart from the console table on standard output.
    if (FastestMs({binDir + "/library_bench", "--benchmark_out=" + listPath,
                   "--benchmark_out_format=json", "--benchmark_filter=BM_List",
                   "--benchmark_repetitions=" + std::to_string(repetitions)},
                  workDir + "/library_bench.txt", workDir + "/library_bench.err", 1) == 0) {
        error = "library_bench failed (see " + workDir + "/library_bench.err)";
        return false;
    }
    nlohmann::json listing;
    std::map<std::string, double> listMs;  // fastest repetition of each listing
    // An unreadable listing does not stop the run: the map stays empty and the three listing rows
    // show a missed goal.
    if (ReadJson(listPath, listing) && listing.contains("benchmarks")) {
        for (const nlohmann::json& entry : listing["benchmarks"]) {
            // Repeated benchmarks also report aggregates such as mean and standard deviation. They
            // have to be skipped, as a small deviation would win as the fastest time.
            if (entry.value("run_type", "") != "iteration")
                continue;
            const std::string name = entry.value("run_name", entry.value("name", ""));
            const double ms = entry.value("real_time", 0.0);  // in ms (the benchmark's unit)
            // try_emplace leaves an existing entry alone and returns it, so times of 12.0, 11.4
            // and 11.9 end as 11.4.
            auto [at, added] = listMs.try_emplace(name, ms);
            if (!added)
                at->second = std::min(at->second, ms);
        }
    }

    // The same 100 archives through the command, one after the other, and cat's floor.
    const nlohmann::json& parallel = figures["export_parallel"];
    // The file names rebuilt here must match those record_bench writes: archive 7 is
    // deployment-7.dtf and its table 7.csv.
    std::vector<std::string> inputs, csvs;
    for (int i = 0; i < parallel.value("archives", 0); ++i) {
        inputs.push_back(parallel.value("inputs", "") + "/deployment-" + std::to_string(i) +
                         ".dtf");
        csvs.push_back(parallel.value("outputs", "") + "/" + std::to_string(i) + ".csv");
    }
    const fs::path commandOut = fs::path(workDir) / "record-command";
    fs::create_directories(commandOut);
    std::vector<std::string> command{binDir + "/vaultscan", "export"};
    command.insert(command.end(), inputs.begin(), inputs.end());
    command.insert(command.end(), {"-o", commandOut.string()});
    const double commandMs = FastestMs(command, workDir + "/record-command.out",
                                       workDir + "/record-command.err", repetitions);
    // These CSV files come from the in-process export of record_bench, so the floor moves the very
    // bytes that export produced.
    const double floorMs = CatFloorMs(csvs, workDir + "/record-cat.csv", repetitions);

    const double seriesMs = figures["series"].value("fastest_ms", 0.0);
    const double parallelMs = parallel.value("fastest_ms", 0.0);
    const double addMs = figures["library_add"].value("fastest_ms", 0.0);
    MarkdownTable table({"What", "Goal", "Fastest", "Met"});
    table.Add({"series of 100 full 64 KB archives of one logger, from the library to a CSV file (" +
                   Fixed(figures["series"].value("rows", 0.0), 0) + " rows, " +
                   Fixed(figures["series"].value("csv_bytes", 0.0) / 1e6, 0) + " MB)",
               "under 1 s", Ms(seriesMs), Mark(seriesMs > 0 && seriesMs < kSeriesTargetMs)});
    table.Add({"`cat` of the 100 archives' CSV files into one (the floor)", "", Ms(floorMs), ""});
    // The clamp only keeps the printed ratio finite when `cat` failed; the verdict uses the floor
    // as measured, so a floor of 0 is never met. With a floor of 50 ms, an export of 90 ms shows
    // 1.8 x and passes, being within 100 ms.
    table.Add({"export of the 100 archives to CSV on every core (`ExportFilesInParallel`)",
               "at most 2 x the floor",
               Ms(parallelMs) + " (" + Fixed(parallelMs / std::max(floorMs, 1e-3), 1) + " x)",
               Mark(parallelMs > 0 && parallelMs <= kFloorFactor * floorMs)});
    table.Add({"`vaultscan export` of the 100 archives into a folder (one after the other today)",
               "at most 2 x the floor",
               Ms(commandMs) + " (" + Fixed(commandMs / std::max(floorMs, 1e-3), 1) + " x)",
               Mark(commandMs > 0 && commandMs <= kFloorFactor * floorMs)});
    // The first of each pair is the benchmark's function name, the key under which its time was
    // stored above.
    for (const auto& [name, label] :
         {std::pair{"BM_ListAll", "library list of 10,000 records, all of them"},
          std::pair{"BM_ListOneLogger", "library list of 10,000 records, one logger"},
          std::pair{"BM_ListSearch", "library list of 10,000 records, a text search"}}) {
        const auto found = listMs.find(name);
        const double ms = found == listMs.end() ? 0 : found->second;
        // Without the test for more than 0, a listing that was never measured would pass as under
        // 100 ms.
        table.Add({label, "under 100 ms", Ms(ms), Mark(ms > 0 && ms < kListTargetMs)});
    }
    table.Add({"library add of 10,000 archive files (read, digest, record each)", "under 10 s",
               Ms(addMs), Mark(addMs > 0 && addMs < kAddTargetMs)});
    section =
        "### A logger's record at a lifetime's scale\n\n"
        "bench/record_bench.cpp and bench/library_bench.cpp in process, `vaultscan export` and "
        "`cat` as whole commands; the fastest of " +
        std::to_string(repetitions) +
        " runs (the library add once). The floor is `cat` writing the same CSV bytes.\n\n" +
        table.Text();
    return true;
}

}  // namespace vs::bench
