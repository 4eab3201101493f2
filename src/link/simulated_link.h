// A serial line in virtual time, for tests and fuzzing: the PC end is a SimulatedLink (to the
// protocol a PortLink like the termios port), the far end a LinePeer (the logger model). The
// line owns the clock, in microseconds, and outlives the links: the protocol opens a new port
// for the identification and for each archive, one after another, all on the same line.
//
// Time moves only when the PC side waits or sends, so a whole retrieval runs in microseconds
// of real time and the same inputs always give the same run:
// - Ticks() is the line's clock in milliseconds, 1 at its first reading.
// - Delay and every other wait move the clock to their target at once.
// - Write hands each byte to the peer's OnReceive at the current time and the link's current
//   speed, then moves the clock on by the byte's line time, 10 bits (start, 8 data, stop) at
//   that speed: 8333 us at 1200 baud, 173 us at 57600. A block of bytes leaves back to back.
// - Read with a time-out moves the clock to the next peer byte's readyUs or to the deadline,
//   whichever comes first, until enough bytes have arrived or the deadline has passed.
// - A peer byte sent at a speed other than the link's when it arrives is lost, as a framing
//   error would lose it; bytes that arrive while no link is open are lost too.
// - SendBreak(ms) tells the peer OnBreak(true), waits ms, then OnBreak(false).
// Like the real port, a line carries one open link at a time: a second Open while another
// link is open fails as "in use".
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <set>
#include <vector>

#include "link/line_peer.h"
#include "link/port_factory.h"

namespace vs {

struct LineCounters {
    std::uint64_t bytesWritten = 0;  // PC to peer
    std::uint64_t bytesRead = 0;     // peer to PC, delivered by Read
    // Peer bytes the PC never got: sent at the wrong speed, arrived while no link was open,
    // or left unread at Close or Purge.
    std::uint64_t bytesLost = 0;
    std::uint32_t opens = 0;  // successful Opens
    std::uint32_t refusedOpens = 0;
    std::uint32_t closes = 0;           // Closes of an open link
    std::uint32_t breaks = 0;           // breaks raised
    std::vector<std::uint32_t> speeds;  // every rate a Configure put in force, in order
};

class SimulatedLink;

class SimulatedLine {
public:
    explicit SimulatedLine(LinePeer* peer = nullptr) : peer_(peer) {}
    SimulatedLine(const SimulatedLine&) = delete;
    SimulatedLine& operator=(const SimulatedLine&) = delete;

    void SetPeer(LinePeer* peer) { peer_ = peer; }
    LinePeer* Peer() const { return peer_; }

    std::uint64_t NowUs() const { return nowUs_; }
    // Moves the clock forward to `us`; it never goes back.
    void AdvanceTo(std::uint64_t us);
    // The clock in milliseconds, 1 at the first reading of this line.
    std::uint32_t Ticks();
    // The time at which Ticks() first reads `ticks`.
    std::uint64_t UsAtTicks(std::uint32_t ticks);

    // Open of `port` fails from now on (port 0 always does), as for a missing device.
    void RefusePort(std::uint16_t port) { refusedPorts_.insert(port); }
    // The driver refuses `baud`: Configure (and SetSpeed) at that rate closes the port and
    // fails, as when a real driver rejects the settings.
    void RefuseSpeed(std::uint32_t baud) { refusedSpeeds_.insert(baud); }
    bool AcceptsPort(std::uint16_t port) const;
    bool AcceptsSpeed(std::uint32_t baud) const { return refusedSpeeds_.count(baud) == 0; }

    const LineCounters& Counters() const { return counters_; }
    bool HasOpenLink() const { return openLink_ != nullptr; }

    // Makes SimulatedLinks on this line; the line must outlive them.
    PortFactory Factory();

private:
    friend class SimulatedLink;

    LinePeer* peer_ = nullptr;
    std::uint64_t nowUs_ = 0;
    std::optional<std::uint64_t> originUs_;  // the time of the first Ticks reading
    std::set<std::uint16_t> refusedPorts_;
    std::set<std::uint32_t> refusedSpeeds_;
    const SimulatedLink* openLink_ = nullptr;
    LineCounters counters_;
};

class SimulatedLink : public PortLink {
public:
    explicit SimulatedLink(SimulatedLine& line) : line_(line) {}
    ~SimulatedLink() override;

    // Opens at 1200 baud, the logger's starting rate. The queue sizes are not applied.
    LinkStatus Open(std::uint16_t port, std::uint32_t receiveSize,
                    std::uint32_t transmitSize) override;
    LinkStatus Close() override;
    LinkStatus Configure(const char* settings, std::uint32_t unused) override;
    int Purge() override;
    std::uint32_t Ticks() override;
    LinkStatus Read(std::uint32_t& count, std::uint8_t* buffer) override;
    std::uint32_t BytesAvailable() override;
    LinkStatus Write(std::uint32_t count, const std::uint8_t* buffer) override;
    void SendBreak(std::uint32_t ms) override;
    int ClearBreak() override;

    SimulatedLine& Line() const { return line_; }

protected:
    void WaitUntil(std::uint32_t target) override;

private:
    // Moves the peer's bytes that have arrived by now into `received_`, dropping those sent
    // at another speed.
    void Collect();
    // Drops what the peer has delivered by now, as a port that was not listening would.
    void DiscardArrived();

    SimulatedLine& line_;
    std::deque<std::uint8_t> received_;
    bool breakOn_ = false;
    std::vector<PeerByte> arrived_;  // scratch for the peer's TakeReady
};

}  // namespace vs
