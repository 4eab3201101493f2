/*
 * Times the decoder through child processes and reduces the runs to figures. RunDecodeBench has
 * decode_bench write JSON to a file, waits for its exit before reading that, then groups the
 * repetitions by preset and ring and takes a fastest and a median time from each group. RunExports
 * writes each preset's archive to disk, times whole vaultscan runs on it and sets a plain copy of
 * the resulting CSV beside them. Both leave their files under workDir.
 */
#include "decode_figures.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include <nlohmann/json.hpp>

#include "bench_archives.h"
#include "image/logger_image.h"
#include "median.h"
#include "record_figures.h"

namespace vs::bench {

namespace {

namespace fs = std::filesystem;

// Any unit other than ns, us and s comes back unchanged, so ms needs no case of its own; 2500000
// ns gives 2.5.
double ToMs(double time, const std::string& unit) {
    if (unit == "ns")
        return time / 1e6;
    if (unit == "us")
        return time / 1e3;
    if (unit == "s")
        return time * 1e3;
    return time;
}

// Google Benchmark writes NaN for the spread of a counter that is 0 in every repetition,
// which JSON does not have.
std::string WithoutNonNumbers(std::string text) {
    // The colon is part of the match and the replacement puts it back, so "cv": -NaN becomes "cv":
    // null, while a NaN with no colon before it is left alone.
    static const std::regex kNonNumber(R"(:\s*-?(NaN|nan|inf|Infinity))");
    return std::regex_replace(text, kNonNumber, ": null");
}

// Gives 0 for a key that is missing or not a number, which covers the nulls from
// WithoutNonNumbers. The contains test has to come first: indexing a const json object with an
// absent key is undefined.
double Number(const nlohmann::json& entry, const char* key) {
    return entry.contains(key) && entry[key].is_number() ? entry[key].get<double>() : 0.0;
}

}  // namespace

bool RunDecodeBench(const std::string& binDir, const std::string& workDir, int repetitions,
                    std::vector<DecodeFigure>& figures, std::string& error) {
    const std::string out = workDir + "/decode_bench.json";
    ChildProcess bench;
    if (!bench.Start(
            {binDir + "/decode_bench", "--benchmark_out=" + out, "--benchmark_out_format=json",
             "--benchmark_repetitions=" + std::to_string(repetitions)},
            workDir + "/decode_bench.txt", workDir + "/decode_bench.err", error)) {
        return false;
    }
    const ChildUsage usage = bench.Wait();
    if (!usage.Succeeded()) {
        error = "decode_bench failed (see " + workDir + "/decode_bench.err)";
        return false;
    }
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    const nlohmann::json json =
        nlohmann::json::parse(WithoutNonNumbers(text.str()), nullptr, false);
    if (json.is_discarded() || !json.contains("benchmarks")) {
        error = "cannot read " + out;
        return false;
    }

    // Every repetition, keyed by preset and ring, from "BM_LoadImage/<preset>/<ring>" and
    // "BM_DecodeArchive/<preset>/<ring>".
    struct Runs {
        std::vector<double> loadMs, decodeMs, rowsMs;
    };
    std::map<std::pair<int, bool>, Runs> runs;
    // Only the two decode benchmarks create entries here, so a case with load times alone yields
    // no figure.
    std::map<std::pair<int, bool>, DecodeFigure> byCase;
    for (const nlohmann::json& entry : json["benchmarks"]) {
        // Repetitions also bring aggregate entries (mean, median and so on), which would count as
        // further runs if let through.
        if (entry.value("run_type", "") != "iteration")
            continue;
        const std::string name = entry.value("run_name", entry.value("name", ""));
        const double ms = ToMs(Number(entry, "real_time"), entry.value("time_unit", "ms"));
        int preset = 0;
        int wrapped = 0;
        // Both numbers must be read: BM_DecodeArchive/4/1 gives preset 4, wrapped, while another
        // benchmark's name converts nothing and falls through to the next pattern.
        const bool byValue =
            std::sscanf(name.c_str(), "BM_DecodeArchive/%d/%d", &preset, &wrapped) == 2;
        if (byValue || std::sscanf(name.c_str(), "BM_DecodeRows/%d/%d", &preset, &wrapped) == 2) {
            const std::pair<int, bool> key{preset, wrapped != 0};
            DecodeFigure& f = byCase[key];
            f.label = entry.value("label", "");
            f.points = Number(entry, "points");
            f.measurements = Number(entry, "measurements");
            (byValue ? runs[key].decodeMs : runs[key].rowsMs).push_back(ms);
        } else if (std::sscanf(name.c_str(), "BM_LoadImage/%d/%d", &preset, &wrapped) == 2) {
            runs[{preset, wrapped != 0}].loadMs.push_back(ms);
        }
    }
    for (auto& [key, figure] : byCase) {
        const Runs& r = runs[key];
        // For an empty list min_element returns the end, which must not be dereferenced, so a
        // benchmark without runs reports 0.
        const auto fastest = [](const std::vector<double>& v) {
            return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
        };
        figure.loadMs = fastest(r.loadMs);
        figure.decodeMs = fastest(r.decodeMs);
        figure.medianDecodeMs = Median(r.decodeMs);
        figure.rowsMs = fastest(r.rowsMs);
        figure.medianRowsMs = Median(r.rowsMs);
        // The test avoids a division by zero when there are no row runs. For example, 10000 points
        // of 4 measurements in 5 ms are 2000000 samples and 8000000 values a second, load time
        // included.
        if (figure.rowsMs > 0) {
            figure.samplesPerSecond = figure.points / (figure.rowsMs / 1e3);
            figure.valuesPerSecond = figure.points * figure.measurements / (figure.rowsMs / 1e3);
        }
    }
    figures.clear();
    for (auto& [key, figure] : byCase) {
        figure.preset = key.first;
        figure.wrapped = key.second;
        figures.push_back(figure);
    }
    return !figures.empty();
}

std::vector<ExportFigure> RunExports(const std::string& binDir, const std::string& workDir,
                                     int repetitions) {
    std::vector<ExportFigure> figures;
    const fs::path dir = fs::path(workDir) / "export";
    std::error_code fsError;
    fs::create_directories(dir, fsError);
    for (const BenchPreset& preset : BenchPresets()) {
        ExportFigure figure;
        figure.label = preset.label;
        figure.preset = preset.preset;
        const std::vector<std::uint8_t> file = FullArchive(preset).File();
        LoggerImage image;
        if (image.LoadImage(file.data(), file.size()) == rc::kOk) {
            figure.points = image.PointCount();
            figure.measurements = image.Layout()->MeasurementCount();
        }
        const std::string dtf =
            (dir / ("preset-" + std::to_string(preset.preset) + ".dtf")).string();
        const std::string csv =
            (dir / ("preset-" + std::to_string(preset.preset) + ".csv")).string();
        // The temporary stream closes at the end of this statement, so the file is flushed before
        // the first child opens it.
        std::ofstream(dtf, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()),
                   static_cast<std::streamsize>(file.size()));

        std::vector<double> wallMs;
        // The first failure ends the repetitions for this preset; times already taken are kept
        // beside the problem.
        for (int r = 0; r < repetitions && figure.problem.empty(); ++r) {
            ChildProcess exporter;
            std::string error;
            if (!exporter.Start(
                    {binDir + "/vaultscan", "export", dtf, "-o", csv, "--format", "csv"},
                    (dir / "export.out").string(), (dir / "export.err").string(), error)) {
                figure.problem = error;
                break;
            }
            const ChildUsage usage = exporter.Wait();
            if (!usage.Succeeded()) {
                figure.problem = "vaultscan export exited with " + std::to_string(usage.exitCode);
                break;
            }
            wallMs.push_back(usage.wallSeconds * 1e3);
            figure.maxRssKb = std::max(figure.maxRssKb, usage.maxRssKb);
        }
        if (!wallMs.empty()) {
            figure.medianMs = Median(wallMs);
            figure.fastestMs = *std::min_element(wallMs.begin(), wallMs.end());
            figure.csvBytes = static_cast<double>(fs::file_size(csv, fsError));
            figure.catMs = CatFloorMs({csv}, csv + ".cat", repetitions);
        }
        // A preset that failed is still listed, with its problem set, so the result has one entry
        // for each preset in order.
        figures.push_back(figure);
    }
    return figures;
}

}  // namespace vs::bench
