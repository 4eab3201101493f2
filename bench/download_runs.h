// Downloads against the emulator, each in a folder of its own: the emulator serves a logger
// whose eight archives fill its memory (every ring has wrapped), paced at its line speed with
// a latency before every answer; the client reads it over the pseudo-terminal; the emulator's
// counters then give the bound.
#pragma once

#include <cstdint>
#include <string>

#include "child_process.h"
#include "download_bound.h"

namespace vs::bench {

struct Tools {
    std::string binDir;   // vaultscan, vaultscan-emulator, one_archive_download
    std::string workDir;  // scratch space for runs and files
};

struct DownloadCase {
    std::uint32_t memoryKb = 16;
    double latencyMs = 0;
    int repetition = 0;
};

struct DownloadResult {
    DownloadCase which;
    bool ok = false;
    std::string problem;  // why the run does not count, when it does not
    ChildUsage client;    // the downloading process
    LineCounts counts;
    DownloadBound bound;
};

// `vaultscan get` of all eight archives.
DownloadResult RunGet(const Tools& tools, const DownloadCase& which);

// The same logger downloaded twice into one folder: the second run finds every archive but
// the current one already there and skips its data.
struct RepeatResult {
    std::uint32_t memoryKb = 64;
    double latencyMs = 0;
    bool ok = false;
    std::string problem;
    double firstSeconds = 0;
    double repeatSeconds = 0;
    bool folderUnchanged = false;  // the repeat run wrote nothing
    int provenCopies = 0;          // rows the repeat run skipped for a proven copy
};
RepeatResult RunRepeat(const Tools& tools, std::uint32_t memoryKb, double latencyMs);

// Identification and one archive by one_archive_download, a process that does nothing else.
DownloadResult RunOneArchive(const Tools& tools, const DownloadCase& which);

}  // namespace vs::bench
