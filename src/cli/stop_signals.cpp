#include "cli/stop_signals.h"

namespace vs::cli {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<bool> raised{false};
volatile std::sig_atomic_t received = 0;

static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnStopSignal(int number) {
    if (received == 0)
        received = number;
    raised.store(true);
}

}  // namespace

StopSignals::StopSignals() {
    raised.store(false);
    received = 0;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a sleeping wait wakes up at once
    for (std::size_t k = 0; k < std::size(kSignals); ++k)
        sigaction(kSignals[k], &action, &previous_[k]);
}

StopSignals::~StopSignals() {
    for (std::size_t k = 0; k < std::size(kSignals); ++k)
        sigaction(kSignals[k], &previous_[k], nullptr);
}

const std::atomic<bool>& StopSignals::Raised() const {
    return raised;
}

int StopSignals::Signal() const {
    return received;
}

}  // namespace vs::cli
