/*
 * Runs download clients against a paced logger emulator and times them. Each measurement empties a
 * folder of its own, starts the emulator, reads the terminal path from its first output line, runs
 * the client on that terminal and then stops the emulator with SIGTERM. Measure goes on to read
 * the counters the emulator left and accepts a run only if its traffic matches the modelled one;
 * RunGet and RunOneArchive differ in client and archive count. RunRepeat keeps one emulator alive
 * for two downloads, to see what the second one skips.
 */
#include "download_runs.h"

#include <signal.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace vs::bench {

namespace {

namespace fs = std::filesystem;

constexpr auto kEmulatorStartTimeout = std::chrono::seconds(10);

// Stream formatting drops trailing zeros, so 2.5 gives 2.5 where std::to_string would give
// 2.500000; the text serves both the folder name and the emulator's argument.
std::string LatencyText(double ms) {
    std::ostringstream text;
    text << ms;
    return text.str();
}

// A get of 16 KB at 2.5 ms, repetition 1, lands in get-16k-L2.5-1. Whatever an earlier run left
// there is removed first, since an old library or output file could change what the client does.
std::string RunFolder(const Tools& tools, const std::string& kind, const DownloadCase& which) {
    const fs::path dir = fs::path(tools.workDir) /
                         (kind + "-" + std::to_string(which.memoryKb) + "k-L" +
                          LatencyText(which.latencyMs) + "-" + std::to_string(which.repetition));
    std::error_code error;
    fs::remove_all(dir, error);
    fs::create_directories(dir / "out", error);
    return dir.string();
}

// Starts the emulator, runs the client against its terminal, stops the emulator and reads
// its counters. `clientArgs` follow the client's path; "{port}" stands for the terminal.
DownloadResult Measure(const Tools& tools, const DownloadCase& which, const std::string& dir,
                       int archives, const std::string& client,
                       std::vector<std::string> clientArgs) {
    DownloadResult result;
    result.which = which;
    const std::string stats = dir + "/stats.json";

    ChildProcess emulator;
    std::string error;
    // The empty stdout path gives the pipe that ReadLine needs below. All of archives 0 to 7 are
    // wrapped because the bound assumes that every ring is read at full length.
    if (!emulator.Start(
            {tools.binDir + "/vaultscan-emulator", "--memory", std::to_string(which.memoryKb),
             "--pace", "--latency-ms", LatencyText(which.latencyMs), "--archives-wrapped",
             "0,1,2,3,4,5,6,7", "--stats", stats},
            "", dir + "/emulator.err", error)) {
        result.problem = "emulator: " + error;
        return result;
    }
    const std::optional<std::string> port = emulator.ReadLine(kEmulatorStartTimeout);
    if (!port || port->empty()) {
        emulator.Signal(SIGTERM);
        emulator.Wait();
        result.problem = "the emulator printed no terminal path";
        return result;
    }

    std::vector<std::string> argv{tools.binDir + "/" + client};
    for (std::string& arg : clientArgs) {
        argv.push_back(arg == "{port}" ? *port : std::move(arg));
    }
    ChildProcess downloader;
    if (!downloader.Start(argv, dir + "/client.out", dir + "/client.err", error)) {
        // No return here: the emulator is still running and has to be stopped and reaped first.
        result.problem = client + ": " + error;
    } else {
        result.client = downloader.Wait();
    }
    emulator.Signal(SIGTERM);
    // Reaping comes before the counters are read, so that the emulator has finished with its file.
    const ChildUsage emulatorUsage = emulator.Wait();
    if (!result.problem.empty())
        return result;
    if (!result.client.Succeeded()) {
        result.problem =
            client + " exited with " +
            (result.client.signal != 0 ? "signal " + std::to_string(result.client.signal)
                                       : std::to_string(result.client.exitCode)) +
            " (see " + dir + "/client.err)";
        return result;
    }
    // The emulator has to answer SIGTERM with a normal exit of 0; if the signal itself ends it,
    // exitCode stays -1 and the run is refused.
    if (emulatorUsage.exitCode != 0) {
        result.problem = "the emulator exited with " + std::to_string(emulatorUsage.exitCode);
        return result;
    }

    std::ifstream in(stats);
    const nlohmann::json json = nlohmann::json::parse(in, nullptr, false);
    if (json.is_discarded() || !ParseLineCounts(json, result.counts, error)) {
        result.problem = error.empty() ? "cannot read " + stats : error;
        return result;
    }
    // Memory goes from KB to bytes, 16 to 16384. The archive count scales the waits that each
    // session prescribes, 100 + 100 + 100 + 300 + 500 ms: 8.8 s for eight archives, 1.1 s for one.
    const RunShape shape{which.memoryKb * 1024u, archives, which.latencyMs};
    result.bound = ComputeBound(result.counts, shape);
    // The bound holds only for a run without retries. After any other, the counts and bound stay
    // in the result but ok stays false.
    if (!result.bound.trafficAsModelled) {
        result.problem = "the line carried other traffic than a healthy run (retries?)";
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace

DownloadResult RunGet(const Tools& tools, const DownloadCase& which) {
    const std::string dir = RunFolder(tools, "get", which);
    return Measure(tools, which, dir, 8, "vaultscan",
                   {"get", "--port", "{port}", "--out", dir + "/out", "--library",
                    dir + "/library.sqlite", "--quiet"});
}

namespace {

// Names and modification times of what is in `folder`.
std::map<std::string, fs::file_time_type> FolderState(const std::string& folder) {
    std::map<std::string, fs::file_time_type> state;
    std::error_code error;
    // The error overload turns a missing folder into an empty map. A file rewritten with the same
    // content still shows as changed, by its new time.
    for (const auto& entry : fs::directory_iterator(folder, error))
        state[entry.path().filename().string()] = entry.last_write_time(error);
    return state;
}

// The rows of a `get --json` result that were skipped for a proven copy.
int ProvenCopies(const std::string& resultFile) {
    std::ifstream in(resultFile);
    const nlohmann::json result = nlohmann::json::parse(in, nullptr, false);
    if (result.is_discarded() || !result.contains("archives"))
        return 0;
    int proven = 0;
    for (const nlohmann::json& row : result["archives"]) {
        if (row.value("skipped_because", nlohmann::json()).is_string())
            ++proven;
    }
    return proven;
}

}  // namespace

RepeatResult RunRepeat(const Tools& tools, std::uint32_t memoryKb, double latencyMs) {
    RepeatResult result;
    result.memoryKb = memoryKb;
    result.latencyMs = latencyMs;
    const std::string dir = RunFolder(tools, "repeat", {memoryKb, latencyMs, 0});
    ChildProcess emulator;
    std::string error;
    // There is no --stats here: the two runs are compared with each other and not with a bound.
    if (!emulator.Start(
            {tools.binDir + "/vaultscan-emulator", "--memory", std::to_string(memoryKb), "--pace",
             "--latency-ms", LatencyText(latencyMs), "--archives-wrapped", "0,1,2,3,4,5,6,7"},
            "", dir + "/emulator.err", error)) {
        result.problem = "emulator: " + error;
        return result;
    }
    const std::optional<std::string> port = emulator.ReadLine(kEmulatorStartTimeout);
    std::map<std::string, fs::file_time_type> afterFirst;
    for (int run = 0; run < 2 && port && !port->empty() && result.problem.empty(); ++run) {
        ChildProcess get;
        const std::string name = run == 0 ? "first" : "repeat";
        // The library of the first run proves the copies that the repeat run skips.
        if (!get.Start({tools.binDir + "/vaultscan", "get", "--port", *port, "--out", dir + "/out",
                        "--library", dir + "/library.sqlite", "--quiet", "--json"},
                       dir + "/" + name + ".out", dir + "/" + name + ".err", error)) {
            result.problem = "vaultscan: " + error;
            break;
        }
        const ChildUsage usage = get.Wait();
        if (!usage.Succeeded()) {
            result.problem = "the " + name + " run exited with " + std::to_string(usage.exitCode) +
                             " (see " + dir + "/" + name + ".err)";
            break;
        }
        (run == 0 ? result.firstSeconds : result.repeatSeconds) = usage.wallSeconds;
        if (run == 0) {
            afterFirst = FolderState(dir + "/out");
        } else {
            result.folderUnchanged = FolderState(dir + "/out") == afterFirst;
            result.provenCopies = ProvenCopies(dir + "/" + name + ".out");
        }
    }
    if (!port || port->empty())
        result.problem = "the emulator printed no terminal path";
    // Failures inside the loop leave it by break and not by return, so that the emulator is
    // stopped and reaped here in every case.
    emulator.Signal(SIGTERM);
    emulator.Wait();
    result.ok = result.problem.empty();
    return result;
}

DownloadResult RunOneArchive(const Tools& tools, const DownloadCase& which) {
    const std::string dir = RunFolder(tools, "one", which);
    // This client is given nothing but the terminal path; the count of 1 makes the model expect a
    // single session's bytes and waits.
    return Measure(tools, which, dir, 1, "one_archive_download", {"{port}"});
}

}  // namespace vs::bench
