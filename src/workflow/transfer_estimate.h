// How long the rest of a retrieval will take, from what this run has measured. An archive
// costs its session's fixed exchanges (wake-up, identification, speed change, selection,
// header, goodbye) plus its data at the rate the data comes; both are measured on the
// sessions of this run, so the figures include the block exchanges, the pauses and whatever
// the logger takes to answer, not just the line time. The time left is the bytes still to
// come at the measured rate, plus the fixed exchanges of every session still to begin, plus
// what the current session's own exchanges are likely to take yet.
//
// Times are readings of the run's link clock (Ticks): a run on the simulated line is
// estimated in its virtual time, a run on a real port in milliseconds of the process clock.
#pragma once

#include <cstdint>
#include <optional>

namespace vs {

// What the run reports to a progress display.
struct TransferEstimate {
    std::uint64_t bytesReceived = 0;       // archive bytes received in this run
    std::optional<double> bytesPerSecond;  // the rate the data comes at, once measured
    std::optional<std::int64_t> leftMs;    // the rest of the run, from the moment of the report

    // The time left `sinceMs` after the report, never below 0: displays count down with
    // their own clock between reports.
    std::optional<std::int64_t> LeftAfter(std::int64_t sinceMs) const;
};

class TransferEstimator {
public:
    // Data must have flowed this long in the run before its rate is trusted.
    static constexpr std::uint32_t kMeasuredMs = 1000;

    // A session starts, before it connects, and ends, once its port is closed.
    void SessionBegun(std::uint32_t ticks);
    void SessionEnded(std::uint32_t ticks);
    // The current archive's data: it starts to arrive, `received` bytes of it have arrived,
    // it is over (read, failed or stopped).
    void DataBegun(std::uint32_t ticks);
    void DataReceived(std::uint32_t ticks, std::uint64_t received);
    void DataEnded(std::uint32_t ticks);

    // As of the last reading, with `bytesToCome` archive bytes still to come (the rest of the
    // current archive and every archive after it) and `sessionsToBegin` sessions after the
    // current one.
    TransferEstimate Estimate(std::uint64_t bytesToCome, std::uint32_t sessionsToBegin) const;

    // The bytes an archive of this run has brought on average, once one has been read: most
    // archives end well before the end of the logger's memory.
    std::optional<std::uint64_t> MeanArchiveBytes() const;

private:
    std::uint32_t ReceivingMs() const;
    std::uint32_t CurrentDataMs() const;
    std::uint32_t CurrentFixedMs() const;

    std::uint32_t now_ = 0;
    // The session under way, if any, and its data phase.
    std::optional<std::uint32_t> sessionStart_;
    std::optional<std::uint32_t> dataStart_;
    std::uint32_t sessionDataMs_ = 0;  // data phases of this session that are over
    std::uint64_t archiveBytes_ = 0;   // bytes of the current data phase
    // What the run has measured so far, the current phases apart.
    std::uint64_t dataBytes_ = 0;
    std::uint32_t dataPhases_ = 0;
    std::uint64_t dataMs_ = 0;
    std::uint64_t fixedMs_ = 0;
    std::uint32_t sessions_ = 0;
};

}  // namespace vs
