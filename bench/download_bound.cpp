// The exchanges of a healthy run, in the logger's bytes (PC sends -> logger answers):
//
// Identification, at 1200 baud, by a fresh process: quiet line (100 ms); the plain wake-up
// sends D (0x44) and pauses 30 ms after each byte; the logger answers 00 FF at once, so after the
// second D (0x44) the PC pauses 30 ms, sends 19 more D (0x44) (30 ms each), waits for a quiet line
// (50 ms), sends a last D (0x44) and pauses 30 ms, finds the FF still waiting and gives up on the
// plain variant. Quiet line (100 ms); the acknowledged wake-up D (0x44) -> 00 FF twice; A (0x41) ->
// BE FF 07, seven bytes, FF; quiet line (100 ms).
//
// Each archive, in a session of its own: quiet line (100 ms); at 1200 baud D (0x44) -> 00 FF,
// A (0x41) -> BE FF 07 ... FF, J (0x4A) -> B5 FF mask; 57600 is tried first: D (0x44) -> 00 FF,
// quiet line (100 ms), I (0x49) -> B6 FF, 04 -> 04 FF; at 57600 quiet line (100 ms),
// D (0x44) -> 00 FF, and the line test 256 times M (0x4D) -> B2 FF, i -> i FF. The session then
// waits out its 300 ms time-out for the FF that a failed negotiation would send. The first
// session asks L (0x4C) -> B3 FF, R (0x52) -> 52 FF n FF; every session selects L (0x4C) -> B3 FF,
// n -> n FF; the header D (0x44) -> 00 FF, E (0x45) -> 256 bytes FF; every further block
// Q (0x51) -> AE FF sum sum FF, E (0x45) -> 256 bytes FF; the last block's Q (0x51) -> AE FF sum
// sum FF; then G (0x47) -> FF, quiet line (500 ms), H (0x48) -> FF.
#include "download_bound.h"

#include <algorithm>
#include <charconv>

#include "image/header_layout.h"

namespace vs::bench {

namespace {

constexpr std::uint32_t kBaseBaud = 1200;
constexpr std::uint32_t kFastBaud = 57600;
using header::kBlockSize;
constexpr std::uint32_t kLineTestValues = 256;

// Plain wake-up against an awake acknowledging logger: two D (0x44) before the loop sees 00, 19
// more, and one after the quiet line.
constexpr std::uint64_t kPlainWakeBytes = 2 + 19 + 1;
constexpr double kWakePauseMs = 30;
// The acknowledged identification: BE FF, the count 7, level, type, configuration byte and
// serial number, FF.
constexpr std::uint64_t kIdentificationAnswer = 2 + 1 + 7 + 1;

std::uint64_t FurtherBlocks(const RunShape& shape) {
    return shape.memorySize / kBlockSize - 1;
}

double ByteMs(std::uint32_t baud) {
    return 10.0 * 1000.0 / baud;
}

// From writing a wake-up D (0x44) to the end of its answer 00 FF.
double WakeAnswerMs(const RunShape& shape, bool pcBytesTakeTime) {
    return (pcBytesTakeTime ? ByteMs(kBaseBaud) : 0.0) + 2 * ByteMs(kBaseBaud) + shape.latencyMs;
}

// Each answer to a wake-up D (0x44) arrives while the PC pauses after that byte or the next, or in
// the quiet gap after the last; only the wait of the final ReadByte for its 00, where that
// comes after the pause, is time of its own. (Holds while an answer takes less than a pause
// and a gap, that is for latencies up to some 50 ms.)
double WakeOverlapSeconds(const RunShape& shape, bool pcBytesTakeTime) {
    const double firstByteMs =
        (pcBytesTakeTime ? ByteMs(kBaseBaud) : 0.0) + ByteMs(kBaseBaud) + shape.latencyMs;
    const double visibleMs = std::max(0.0, firstByteMs - kWakePauseMs);
    return (kPlainWakeBytes * WakeAnswerMs(shape, pcBytesTakeTime) - visibleMs) / 1000.0;
}

double TotalSeconds(const std::vector<PrescribedWait>& waits) {
    double seconds = 0;
    for (const PrescribedWait& wait : waits) {
        seconds += static_cast<double>(wait.count) * wait.ms / 1000.0;
    }
    return seconds;
}

std::uint64_t ToUnsigned(const nlohmann::json& value) {
    return value.is_number_unsigned() ? value.get<std::uint64_t>() : 0;
}

BaudCounts ParseBaudCounts(const nlohmann::json& object) {
    BaudCounts counts;
    if (!object.is_object())
        return counts;
    for (const auto& [key, count] : object.items()) {
        std::uint32_t baud = 0;
        const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), baud);
        if (error == std::errc() && end == key.data() + key.size())
            counts[baud] += ToUnsigned(count);
    }
    return counts;
}

}  // namespace

bool ParseLineCounts(const nlohmann::json& stats, LineCounts& out, std::string& error) {
    for (const char* key : {"receivedAtBaud", "sentAtBaud", "answers"}) {
        if (!stats.contains(key)) {
            error = std::string("the emulator's stats lack \"") + key + "\"";
            return false;
        }
    }
    out.pcBytes = ParseBaudCounts(stats["receivedAtBaud"]);
    out.loggerBytes = ParseBaudCounts(stats["sentAtBaud"]);
    out.answers = ToUnsigned(stats["answers"]);
    out.garbled = stats.contains("garbled") ? ToUnsigned(stats["garbled"]) : 0;
    out.dropped = stats.contains("droppedOnLine") ? ToUnsigned(stats["droppedOnLine"]) : 0;
    out.pcBytesPaced = stats.contains("pcBytesPaced") && stats["pcBytesPaced"].is_boolean() &&
                       stats["pcBytesPaced"].get<bool>();
    return true;
}

std::vector<PrescribedWait> PrescribedWaits(const RunShape& shape, bool pcBytesTakeTime) {
    const auto sessions = static_cast<std::uint64_t>(shape.archives);
    const std::uint64_t wakeGaps = WakeAnswerMs(shape, pcBytesTakeTime) > kWakePauseMs ? 2 : 1;
    return {
        {"quiet line before the plain wake-up", 1, 100},
        {"pause after each plain wake-up 44", kPlainWakeBytes, kWakePauseMs},
        {"pause before the further wake-up bytes", 1, kWakePauseMs},
        {"quiet line after the wake-up bytes", wakeGaps, 50},
        {"pause before looking for stray bytes", 1, kWakePauseMs},
        {"quiet line before the acknowledged wake-up", 1, 100},
        {"quiet line after the identification", 1, 100},
        {"quiet line before a session's attention", sessions, 100},
        {"quiet line before the speed command", sessions, 100},
        {"quiet line after the speed change", sessions, 100},
        {"time-out for a byte after the negotiation", sessions, 300},
        {"quiet line before End", sessions, 500},
    };
}

BaudCounts ExpectedPcBytes(const RunShape& shape) {
    const auto sessions = static_cast<std::uint64_t>(shape.archives);
    BaudCounts bytes;
    // Wake-ups and identification, then D (0x44) A (0x41) J (0x4A) D (0x44) I (0x49) 04 in every
    // session.
    bytes[kBaseBaud] = kPlainWakeBytes + 2 + 1 + sessions * 6;
    // D (0x44), the line test, L (0x4C) n, D (0x44) E (0x45), Q (0x51) E (0x45) per further block,
    // the last Q (0x51), G (0x47), H (0x48); and L (0x4C) R (0x52) once.
    const std::uint64_t perSession =
        1 + 2 * kLineTestValues + 2 + 2 + 2 * FurtherBlocks(shape) + 1 + 2;
    bytes[kFastBaud] = sessions * perSession + (sessions > 0 ? 2 : 0);
    return bytes;
}

BaudCounts ExpectedLoggerBytes(const RunShape& shape) {
    const auto sessions = static_cast<std::uint64_t>(shape.archives);
    BaudCounts bytes;
    const std::uint64_t probe = kPlainWakeBytes * 2 + 2 * 2 + kIdentificationAnswer;
    // 00 FF, the identification, B5 FF mask, 00 FF, B6 FF, 04 FF.
    const std::uint64_t atBase = 2 + kIdentificationAnswer + 3 + 2 + 2 + 2;
    bytes[kBaseBaud] = probe + sessions * atBase;
    // 00 FF, the line test's B2 FF i FF, B3 FF n FF, 00 FF, the header block and FF,
    // AE FF sum sum FF and a block with FF for each further block, the last AE FF sum sum FF,
    // FF, FF.
    const std::uint64_t perSession = 2 + 4 * kLineTestValues + 4 + 2 + (kBlockSize + 1) +
                                     FurtherBlocks(shape) * (5 + kBlockSize + 1) + 5 + 2;
    bytes[kFastBaud] = sessions * perSession + (sessions > 0 ? 6 : 0);
    return bytes;
}

double LineSeconds(const BaudCounts& counts) {
    double seconds = 0;
    for (const auto& [baud, count] : counts) {
        if (baud > 0)
            seconds += static_cast<double>(count) * 10.0 / baud;
    }
    return seconds;
}

DownloadBound ComputeBound(const LineCounts& counts, const RunShape& shape) {
    DownloadBound bound;
    bound.pcLineSeconds = LineSeconds(counts.pcBytes);
    bound.loggerLineSeconds = LineSeconds(counts.loggerBytes);
    bound.latencySeconds = static_cast<double>(counts.answers) * shape.latencyMs / 1000.0;
    bound.waitSeconds = TotalSeconds(PrescribedWaits(shape, true));
    bound.emulatedWaitSeconds = TotalSeconds(PrescribedWaits(shape, false));
    bound.overlapSeconds = WakeOverlapSeconds(shape, true);
    bound.emulatedOverlapSeconds = WakeOverlapSeconds(shape, false);
    bound.pcBytesPaced = counts.pcBytesPaced;
    bound.trafficAsModelled = counts.pcBytes == ExpectedPcBytes(shape) &&
                              counts.loggerBytes == ExpectedLoggerBytes(shape) &&
                              counts.garbled == 0 && counts.dropped == 0;
    return bound;
}

}  // namespace vs::bench
