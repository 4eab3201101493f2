// Ctrl-C, SIGTERM and SIGHUP as a request to finish: while a StopSignals object lives, the
// three signals only set a flag, and the command ends its conversation with the logger
// properly before it exits.
#pragma once

#include <atomic>
#include <csignal>

namespace vs::cli {

class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Set by the first of the signals to arrive.
    const std::atomic<bool>& Raised() const;
    // That signal's number, 0 while none came.
    int Signal() const;

private:
    struct sigaction previous_[3];
};

}  // namespace vs::cli
