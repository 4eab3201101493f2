/*
 * Turns termination signals into a stop request that the running command polls, or into an
 * immediate exit that first removes a temporary file. Both guard classes install a handler on
 * construction and put the former ones back on destruction. They save those in one shared array,
 * so the lifetimes of two guards must not overlap: the second would overwrite what the first has
 * to restore.
 */
#include "cli/stop_signals.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <cstddef>

#include "archive/atomic_file.h"

namespace vs::cli {

namespace {

constexpr std::array<int, 4> kSignals{SIGINT, SIGQUIT, SIGTERM, SIGHUP};

std::atomic<bool> stopRequested{false};
std::atomic<int> firstSignal{0};
std::atomic<bool> holding{false};
std::array<struct sigaction, kSignals.size()> previous;

// Runs inside a signal handler, so it uses unlink and _exit, which are allowed there; _exit runs
// no destructors and flushes no streams. SIGTERM, number 15, gives exit status 143.
[[noreturn]] void QuitAtOnce(int signal) {
    if (const char* temp = TemporaryFileInProgress())
        ::unlink(temp);
    ::_exit(128 + signal);
}

void OnStopSignal(int signal) {
    // A signal that arrives during a hold is recorded as the first one. After the release, a
    // Ctrl-C therefore counts as a repeat and quits at once.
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
    // The exchange succeeds only while firstSignal is 0, so later signals cannot replace the
    // number that the exit status is made from.
    if (firstSignal.compare_exchange_strong(none, signal)) {
        stopRequested = true;
        if (IsKeyboardSignal(signal)) {
            static const char note[] =
                "\nvaultscan: stopping; press Ctrl-C again to quit at once\n";
            [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, note, sizeof note - 1);
        }
        return;
    }
    if (!IsKeyboardSignal(signal))
        return;  // already stopping
    static const char newline = '\n';
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, &newline, 1);
    QuitAtOnce(signal);
}

void Install(void (*handler)(int)) {
    // The flags stay 0, so SA_RESTART is not set and a blocking call can return early with EINTR
    // when a signal arrives.
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    for (std::size_t k = 0; k < kSignals.size(); ++k)
        ::sigaction(kSignals[k], &action, &previous[k]);
}

void Uninstall() {
    for (std::size_t k = 0; k < kSignals.size(); ++k)
        ::sigaction(kSignals[k], &previous[k], nullptr);
}

}  // namespace

StopSignals::StopSignals() {
    // The state is reset before the handlers go in; the other way round, a signal arriving in
    // between would be wiped out.
    stopRequested = false;
    firstSignal = 0;
    holding = false;
    Install(OnStopSignal);
}

StopSignals::~StopSignals() {
    holding = false;
    Uninstall();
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

TemporaryCleanupSignals::TemporaryCleanupSignals() {
    Install(QuitAtOnce);
}

TemporaryCleanupSignals::~TemporaryCleanupSignals() {
    Uninstall();
}

bool IsKeyboardSignal(int signal) {
    return signal == SIGINT || signal == SIGQUIT;
}

const char* SignalName(int signal) {
    switch (signal) {
        case SIGINT:
            return "SIGINT";
        case SIGQUIT:
            return "SIGQUIT";
        case SIGTERM:
            return "SIGTERM";
        case SIGHUP:
            return "SIGHUP";
        default:
            return "a signal";
    }
}

}  // namespace vs::cli
