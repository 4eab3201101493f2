// The signals that end a command early: SIGINT, SIGQUIT, SIGTERM and SIGHUP.
//
// While a command talks to the logger (StopSignals), the first of them asks it to stop: it
// ends the logger's session properly, keeps what was saved, and the command exits with 128 +
// the signal's number. SIGQUIT is taken as SIGINT is. A second SIGINT or SIGQUIT does not
// wait: it removes the temporary file of a save in progress and ends the process at once.
//
// A command with no session to end (export) ends at the first of them, once the temporary
// file of a write in progress is removed (TemporaryCleanupSignals).
//
// While the signals are held (a launch's upload, which must not be cut off half way) every
// one of them, the second and the third too, only asks for the stop and says on stderr that
// it waits; the command acts on it once the hold is over.
#pragma once

#include <atomic>

namespace vs::cli {

class StopSignals {
public:
    StopSignals();  // installs the handlers; the previous ones come back on destruction
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    const std::atomic<bool>* Flag() const;
    // The first signal received, or 0.
    int Signal() const;
    // Holds every signal (true) until released (false).
    void Hold(bool hold);
};

class TemporaryCleanupSignals {
public:
    TemporaryCleanupSignals();
    ~TemporaryCleanupSignals();
    TemporaryCleanupSignals(const TemporaryCleanupSignals&) = delete;
    TemporaryCleanupSignals& operator=(const TemporaryCleanupSignals&) = delete;
};

// Whether the signal is one a person gives at the keyboard (Ctrl-C, Ctrl-\), rather than one
// that says the caller has gone or wants the process ended.
bool IsKeyboardSignal(int signal);

// "SIGINT", "SIGQUIT", "SIGTERM", "SIGHUP".
const char* SignalName(int signal);

}  // namespace vs::cli
