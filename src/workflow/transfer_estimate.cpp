/*
 * Turns clock readings into a data rate and a time left. The begin and end calls fold a finished
 * data phase, then a finished session, into running totals, while the phase under way is measured
 * up to the last reading, now_. Estimate adds the two, so it moves on when an event brings a new
 * reading. Session time that was not data counts as fixed cost.
 */
#include "workflow/transfer_estimate.h"

#include <algorithm>

namespace vs {

std::optional<std::int64_t> TransferEstimate::LeftAfter(std::int64_t sinceMs) const {
    if (!leftMs)
        return std::nullopt;
    // A negative sinceMs counts as 0: with 5000 ms left, 2000 ms later gives 3000 and 9000 ms
    // later gives 0.
    return std::max<std::int64_t>(*leftMs - std::max<std::int64_t>(sinceMs, 0), 0);
}

void TransferEstimator::SessionBegun(std::uint32_t ticks) {
    if (sessionStart_)
        SessionEnded(ticks);
    now_ = ticks;
    sessionStart_ = ticks;
    sessionDataMs_ = 0;
}

void TransferEstimator::SessionEnded(std::uint32_t ticks) {
    // An open data phase is closed first, or its time would not reach dataMs_ and its bytes would
    // be lost to the mean.
    if (dataStart_)
        DataEnded(ticks);
    now_ = ticks;
    if (!sessionStart_)
        return;
    // Must run before sessionStart_ is reset, after which CurrentFixedMs gives 0.
    fixedMs_ += CurrentFixedMs();
    ++sessions_;
    sessionStart_.reset();
    sessionDataMs_ = 0;
}

void TransferEstimator::DataBegun(std::uint32_t ticks) {
    if (dataStart_)
        DataEnded(ticks);
    now_ = ticks;
    dataStart_ = ticks;
    archiveBytes_ = 0;
}

void TransferEstimator::DataReceived(std::uint32_t ticks, std::uint64_t received) {
    now_ = ticks;
    archiveBytes_ = received;
}

void TransferEstimator::DataEnded(std::uint32_t ticks) {
    now_ = ticks;
    if (!dataStart_)
        return;
    const std::uint32_t phase = CurrentDataMs();
    dataMs_ += phase;
    sessionDataMs_ += phase;
    dataBytes_ += archiveBytes_;
    ++dataPhases_;
    archiveBytes_ = 0;
    dataStart_.reset();
}

std::optional<std::uint64_t> TransferEstimator::MeanArchiveBytes() const {
    if (dataPhases_ == 0)
        return std::nullopt;
    return dataBytes_ / dataPhases_;
}

// Differences of readings are taken in 32 bits, so that a clock that wraps between two of
// them still gives the time between.
std::uint32_t TransferEstimator::CurrentDataMs() const {
    return dataStart_ ? now_ - *dataStart_ : 0;
}

std::uint32_t TransferEstimator::ReceivingMs() const {
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(dataMs_ + CurrentDataMs(), UINT32_MAX));
}

std::uint32_t TransferEstimator::CurrentFixedMs() const {
    if (!sessionStart_)
        return 0;
    const std::uint32_t inSession = now_ - *sessionStart_;
    const std::uint32_t data = sessionDataMs_ + CurrentDataMs();
    // The guard keeps the unsigned subtraction from wrapping to a huge value.
    return inSession > data ? inSession - data : 0;
}

TransferEstimate TransferEstimator::Estimate(std::uint64_t bytesToCome,
                                             std::uint32_t sessionsToBegin) const {
    TransferEstimate estimate;
    estimate.bytesReceived = dataBytes_ + archiveBytes_;
    const std::uint32_t receivingMs = ReceivingMs();
    if (receivingMs < kMeasuredMs || estimate.bytesReceived == 0)
        return estimate;
    const double bytesPerMs = static_cast<double>(estimate.bytesReceived) / receivingMs;
    estimate.bytesPerSecond = bytesPerMs * 1000.0;

    // Until a session has ended, the current one's exchanges so far are all there is to go by.
    const double fixedSoFar = CurrentFixedMs();
    const double perSession =
        sessions_ > 0 ? static_cast<double>(fixedMs_) / sessions_ : fixedSoFar;
    // With a mean of 3000 ms per session and 1000 already spent, 2000 are still to come; a session
    // past the mean adds 0.
    const double thisSession = sessionStart_ ? std::max(perSession - fixedSoFar, 0.0) : 0.0;
    const double left =
        static_cast<double>(bytesToCome) / bytesPerMs + perSession * sessionsToBegin + thisSession;
    estimate.leftMs = static_cast<std::int64_t>(left + 0.5);
    return estimate;
}

}  // namespace vs
