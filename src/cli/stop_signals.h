// SIGINT, SIGTERM and SIGHUP while `get` reads the logger. The first of them asks the run to
// stop: it ends the logger's session properly, keeps what was saved, and the command exits
// with 128 + the signal's number. A second SIGINT does not wait: it removes the temporary
// file of a save in progress and ends the process at once.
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

// "SIGINT", "SIGTERM", "SIGHUP".
const char* SignalName(int signal);

}  // namespace vs::cli
