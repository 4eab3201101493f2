/*
 * Runs a single-threaded loop between a pseudo-terminal and a line peer. Each round takes the
 * bytes the peer has due, drops them or queues them in the backlog, writes what the terminal
 * accepts, then sleeps in ppoll until a descriptor or the peer's next deadline wakes it. On
 * waking, control bytes come first, then port opens and closes, then bytes from the PC. Times are
 * counted in microseconds from the start of the loop.
 */
#include "emulator/pty_server.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <deque>
#include <vector>

namespace vs {
namespace {

void TraceBytes(std::FILE* trace, std::uint64_t atUs, const char* who, std::uint32_t baud,
                const std::uint8_t* bytes, std::size_t count, const char* note = "") {
    if (trace == nullptr || count == 0) {
        return;
    }
    // Microseconds are shown as milliseconds: 1234567 prints as 1234.567.
    std::fprintf(trace, "%10.3f %s @%u%s:", static_cast<double>(atUs) / 1000.0, who, baud, note);
    for (std::size_t i = 0; i < count; ++i) {
        std::fprintf(trace, " %02X", bytes[i]);
    }
    std::fputc('\n', trace);
}

}  // namespace

std::uint64_t MonotonicUs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000000u +
           static_cast<std::uint64_t>(ts.tv_nsec) / 1000u;
}

int ServeLine(PseudoTerminal& pty, LinePeer& peer, int controlFd,
              const std::function<bool(char)>& onControl, std::FILE* trace, ServeStats& stats) {
    const std::uint64_t origin = MonotonicUs();
    auto now = [origin] { return MonotonicUs() - origin; };
    std::deque<std::uint8_t> backlog;  // due, but the terminal would not take it yet
    std::vector<PeerByte> ready;
    std::uint8_t buffer[4096];

    for (;;) {
        ready.clear();
        peer.TakeReady(now(), ready);
        for (std::size_t i = 0; i < ready.size();) {
            // One trace line per run of bytes at one speed with one fate.
            const std::uint32_t pcBaud = pty.PcBaud();
            const bool open = pty.PcPortOpen();
            std::vector<std::uint8_t> run;
            const std::uint32_t baud = ready[i].baud;
            // PcBaud's 0 for an unknown rate also differs from any real speed, so such bytes are
            // lost too.
            const bool lost = !open || baud != pcBaud;
            for (; i < ready.size() && ready[i].baud == baud; ++i) {
                run.push_back(ready[i].value);
            }
            if (lost) {
                stats.dropped += run.size();
            } else {
                backlog.insert(backlog.end(), run.begin(), run.end());
            }
            TraceBytes(trace, now(), "logger", baud, run.data(), run.size(),
                       lost ? (open ? " lost, PC at another speed" : " lost, port closed") : "");
        }
        // The deque is not contiguous, so up to 4096 bytes are copied out per write. Only the
        // bytes actually written are erased; after a short write the rest goes out in order on the
        // next pass.
        while (!backlog.empty()) {
            std::size_t n = 0;
            for (; n < backlog.size() && n < sizeof buffer; ++n) {
                buffer[n] = backlog[n];
            }
            const ssize_t written = ::write(pty.MasterFd(), buffer, n);
            if (written < 0) {
                if (errno == EAGAIN || errno == EINTR) {
                    break;
                }
                return errno;
            }
            backlog.erase(backlog.begin(), backlog.begin() + written);
        }

        // POLLOUT is requested only while something is queued. A terminal with room is always
        // writable, and ppoll would otherwise return at once every round.
        pollfd fds[3] = {
            {controlFd, POLLIN, 0},
            {pty.MasterFd(), static_cast<short>(POLLIN | (backlog.empty() ? 0 : POLLOUT)), 0},
            {pty.WatchFd(), POLLIN, 0},
        };
        const nfds_t count = pty.WatchFd() >= 0 ? 3 : 2;
        timespec wait{};
        // Stays null when the peer has nothing scheduled, and ppoll then waits without limit.
        timespec* deadline = nullptr;
        if (const auto next = peer.NextReady()) {
            const std::uint64_t t = now();
            // A deadline already past becomes 0, since the unsigned subtraction would wrap to a
            // huge wait. 1500250 us splits into 1 s and 500250000 ns.
            const std::uint64_t us = *next > t ? *next - t : 0;
            wait.tv_sec = static_cast<time_t>(us / 1000000u);
            wait.tv_nsec = static_cast<long>(us % 1000000u) * 1000;
            deadline = &wait;
        }
        if (::ppoll(fds, count, deadline, nullptr) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        // Any event counts, not just POLLIN: a hangup has to reach the read below, which then
        // returns 0.
        if (fds[0].revents != 0) {
            char control[64];
            const ssize_t n = ::read(controlFd, control, sizeof control);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                return 0;  // the writing end is gone: nobody can ask for anything more
            }
            for (ssize_t i = 0; i < n; ++i) {
                if (onControl(control[i])) {
                    return 0;
                }
            }
            // Starts a new round because the callback may have changed what the peer has due.
            // Other descriptors that were ready are reported again by the next ppoll.
            continue;
        }
        if (count == 3 && (fds[2].revents & POLLIN)) {
            pty.OnWatchReadable();
            // Queued bytes belong to the session that just ended and must not reach the next one
            // to open the port.
            if (!pty.PcPortOpen()) {
                backlog.clear();
            }
        }
        if (fds[1].revents & POLLIN) {
            const ssize_t n = ::read(pty.MasterFd(), buffer, sizeof buffer);
            if (n < 0 && errno != EAGAIN && errno != EINTR) {
                return errno;
            }
            for (ssize_t i = 0; i < n; ++i) {
                // The terminal does not record the speed a byte was written at, so the current
                // setting is read afresh for each byte.
                const std::uint32_t baud = pty.PcBaud();
                const std::uint64_t at = now();
                TraceBytes(trace, at, "PC    ", baud, buffer + i, 1);
                peer.OnReceive(buffer[i], baud, at);
            }
        } else if (fds[1].revents & (POLLHUP | POLLERR)) {
            // Cannot happen while our own slave handle is open; waiting on would spin.
            return EIO;
        }
    }
}

}  // namespace vs
