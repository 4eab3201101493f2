// Carries bytes between a pseudo-terminal and a logger model: what the tool writes to the
// slave reaches the model with the speed the tool's port is set to, and what the model sends
// is written to the master once it is due. The loop sleeps in ppoll until a byte arrives, a
// paced byte falls due, the port is opened or closed, or the control descriptor turns
// readable.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>

#include "emulator/pseudo_terminal.h"
#include "link/line_peer.h"

namespace vs {

struct ServeStats {
    // Logger bytes that never reached the tool: sent at another speed than the tool's port
    // was set to (a real receiver would see framing errors), or while the port was closed.
    std::uint64_t dropped = 0;
};

// Serves until `onControl` asks to stop. Each byte that arrives on `controlFd` (a signal
// handler's pipe) goes to `onControl`, between the model's turns; it returns true to stop.
// Returns 0, or the errno of a failure of the terminal. With `trace` set, the exchange is
// written there: a line per byte from the PC and per burst from the logger.
int ServeLine(PseudoTerminal& pty, LinePeer& peer, int controlFd,
              const std::function<bool(char)>& onControl, std::FILE* trace, ServeStats& stats);

// Microseconds of the monotonic clock.
std::uint64_t MonotonicUs();

}  // namespace vs
