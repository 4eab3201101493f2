// The least time a healthy `vaultscan get` can take against the emulator: every byte on the
// line at the speed it went at (10 bits a byte), the emulator's latency before every answer,
// and the pauses and quiet gaps that the protocol itself prescribes. The traffic comes from
// the emulator's own counters for the run; the pauses follow from the protocol's steps for
// the run that took place, which the counters confirm byte for byte.
//
// The run that is modelled: a fresh process (so the identification tries the plain wake-up
// first) meets an awake logger of the acknowledged kind that offers 57600 baud, and reads
// `archives` archives, each of the whole memory (every ring has wrapped), with block sums.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vs::bench {

using BaudCounts = std::map<std::uint32_t, std::uint64_t>;

// What the emulator's --stats file says about a run.
struct LineCounts {
    BaudCounts pcBytes;      // received by the logger, by the PC's line speed
    BaudCounts loggerBytes;  // sent by the logger, by its line speed
    std::uint64_t answers = 0;
    std::uint64_t garbled = 0;
    std::uint64_t dropped = 0;
    // "pcBytesPaced": the emulator holds each answer back for the line time of the PC's byte
    // as well, as a real line does; then the two bounds below are one.
    bool pcBytesPaced = false;
};

bool ParseLineCounts(const nlohmann::json& stats, LineCounts& out, std::string& error);

struct RunShape {
    std::uint32_t memorySize = 16384;
    int archives = 8;
    double latencyMs = 0;
};

// One kind of prescribed wait: how often the run makes it and how long each lasts at least.
struct PrescribedWait {
    std::string what;
    std::uint64_t count = 0;
    double ms = 0;
};

// With `pcBytesTakeTime` false the PC's bytes arrive the moment they are written, as they do
// at the emulator. That matters in one place: a wake-up answer still arriving when the quiet
// gap after the wake-up bytes begins makes the gap start again.
std::vector<PrescribedWait> PrescribedWaits(const RunShape& shape, bool pcBytesTakeTime = true);

// Bytes each way that the protocol's steps send for the modelled run, by line speed.
BaudCounts ExpectedPcBytes(const RunShape& shape);
BaudCounts ExpectedLoggerBytes(const RunShape& shape);

double LineSeconds(const BaudCounts& counts);

struct DownloadBound {
    double pcLineSeconds = 0;
    double loggerLineSeconds = 0;
    double latencySeconds = 0;
    double waitSeconds = 0;
    double emulatedWaitSeconds = 0;
    // The answers to the plain wake-up's bytes arrive during the 30 ms pauses that follow
    // the bytes, so their line time and latency add nothing to the run.
    double overlapSeconds = 0;
    // The same with the PC's bytes taking no time, as they do with the emulator, which hears
    // each byte the moment it is written.
    double emulatedOverlapSeconds = 0;
    bool trafficAsModelled = false;
    bool pcBytesPaced = false;

    double Seconds() const {
        return pcLineSeconds + loggerLineSeconds + latencySeconds + waitSeconds - overlapSeconds;
    }
    // The bound the emulator can reach when it paces its answers but not the PC's bytes.
    double EmulatedSeconds() const {
        if (pcBytesPaced)
            return Seconds();
        return loggerLineSeconds + latencySeconds + emulatedWaitSeconds - emulatedOverlapSeconds;
    }
};

DownloadBound ComputeBound(const LineCounts& counts, const RunShape& shape);

}  // namespace vs::bench
