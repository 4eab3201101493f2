#include "cli/stop_signals.h"

#include <signal.h>
#include <unistd.h>

#include "archive/atomic_file.h"

namespace vs::cli {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<bool> stopRequested{false};
std::atomic<int> firstSignal{0};
std::atomic<bool> holding{false};
struct sigaction previous[3];

void OnStopSignal(int signal) {
    if (holding) {
        int none = 0;
        firstSignal.compare_exchange_strong(none, signal);
        stopRequested = true;
        static const char note[] =
            "\nvaultscan: the launch parameters are being sent; stopping once they are\n";
        [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, note, sizeof note - 1);
        return;
    }
    int none = 0;
    if (firstSignal.compare_exchange_strong(none, signal)) {
        stopRequested = true;
        if (signal == SIGINT) {
            static const char note[] =
                "\nvaultscan: stopping; press Ctrl-C again to quit at once\n";
            [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, note, sizeof note - 1);
        }
        return;
    }
    if (signal != SIGINT)
        return;  // already stopping
    if (const char* temp = TemporaryFileInProgress())
        ::unlink(temp);
    static const char newline = '\n';
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, &newline, 1);
    ::_exit(128 + SIGINT);
}

}  // namespace

StopSignals::StopSignals() {
    stopRequested = false;
    firstSignal = 0;
    holding = false;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (int k = 0; k < 3; ++k)
        ::sigaction(kSignals[k], &action, &previous[k]);
}

StopSignals::~StopSignals() {
    holding = false;
    for (int k = 0; k < 3; ++k)
        ::sigaction(kSignals[k], &previous[k], nullptr);
}

const std::atomic<bool>* StopSignals::Flag() const {
    return &stopRequested;
}

int StopSignals::Signal() const {
    return firstSignal.load();
}

void StopSignals::Hold(bool hold) {
    holding = hold;
}

const char* SignalName(int signal) {
    switch (signal) {
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        case SIGHUP:
            return "SIGHUP";
        default:
            return "a signal";
    }
}

}  // namespace vs::cli
