/*
 * Plays a serial line in memory on a virtual clock in microseconds, which waits, reads and writes
 * move forward without sleeping. The line holds the clock, the counters and the peer, and lets one
 * link be open at a time. Write hands bytes to the peer; Collect fetches what the peer has ready
 * into received_, from which Read serves the caller. Reading, writing and configuring need an open
 * link.
 */
#include "link/simulated_link.h"

#include <algorithm>
#include <cerrno>
#include <string>

#include "link/line_settings.h"

namespace vs {

namespace {

constexpr std::uint32_t kStartRate = 1200;

// Ten bits per byte on an 8N1 line, in whole microseconds.
std::uint64_t ByteTimeUs(std::uint32_t baud) {
    // 1200 baud gives 8333 us a byte and 9600 gives 1041. A rate of 0 counts as 1200, which avoids
    // a division by zero.
    return 10'000'000ULL / (baud != 0 ? baud : kStartRate);
}

}  // namespace

void SimulatedLine::AdvanceTo(std::uint64_t us) {
    // Time never runs backwards: an earlier target leaves the clock where it is.
    nowUs_ = std::max(nowUs_, us);
}

std::uint32_t SimulatedLine::Ticks() {
    if (!originUs_) {
        originUs_ = nowUs_;
    }
    return static_cast<std::uint32_t>((nowUs_ - *originUs_) / 1000) + 1;
}

std::uint64_t SimulatedLine::UsAtTicks(std::uint32_t ticks) {
    Ticks();  // fixes the origin
    // The inverse of Ticks, which reads 1 at the origin: tick 1001 is 1,000,000 us after it.
    return *originUs_ + static_cast<std::uint64_t>(ticks == 0 ? 0 : ticks - 1) * 1000;
}

bool SimulatedLine::AcceptsPort(std::uint16_t port) const {
    return port != 0 && refusedPorts_.count(port) == 0;
}

PortFactory SimulatedLine::Factory() {
    // The maker keeps a pointer to this line, so the line must outlive the factory, its copies and
    // the links they make.
    return PortFactory([this] { return std::make_unique<SimulatedLink>(*this); });
}

SimulatedLink::~SimulatedLink() {
    // Releases the line; otherwise openLink_ would point at a destroyed link and later opens would
    // be refused as in use.
    if (IsOpen()) {
        SimulatedLink::Close();
    }
}

LinkStatus SimulatedLink::Open(std::uint16_t portNumber, std::uint32_t receiveSize,
                               std::uint32_t transmitSize) {
    // Closing first gives up this link's own claim on the line, which would otherwise refuse the
    // reopening.
    if (IsOpen()) {
        Close();
    }
    PortOpenError failure;
    failure.device = "simulated port " + std::to_string(portNumber);
    if (!line_.AcceptsPort(portNumber) || line_.openLink_ != nullptr) {
        // A port the line does not accept is reported as missing even while another link holds the
        // line.
        const bool inUse = line_.AcceptsPort(portNumber);
        failure.failure = inUse ? OpenFailure::kInUse : OpenFailure::kNoSuchDevice;
        failure.error = inUse ? EBUSY : ENOENT;
        openError_ = failure;
        ++line_.counters_.refusedOpens;
        return kLinkFailed;
    }
    line_.openLink_ = this;
    ++line_.counters_.opens;
    // Bytes the peer sent while the port was closed are counted as lost, not handed to the new
    // session.
    DiscardArrived();
    speed_ = kStartRate;
    openError_ = PortOpenError{};
    return SerialLink::Open(portNumber, receiveSize, transmitSize);
}

LinkStatus SimulatedLink::Close() {
    if (IsOpen()) {
        // The break must end while the link is still open, since ClearBreak does nothing on a
        // closed one.
        if (breakOn_) {
            ClearBreak();
        }
        line_.counters_.bytesLost += received_.size();
        received_.clear();
        if (line_.openLink_ == this) {
            line_.openLink_ = nullptr;
        }
        ++line_.counters_.closes;
    }
    speed_ = 0;
    return SerialLink::Close();
}

LinkStatus SimulatedLink::Configure(const char* settings, std::uint32_t) {
    if (!IsOpen()) {
        return kLinkFailed;
    }
    LineSettings line;
    line.baud = speed_;
    if (!ResolveSettings(settings, static_cast<std::uint16_t>(port), line)) {
        return kLinkFailed;
    }
    // What has arrived so far was received at the old speed.
    Collect();
    // A refused speed closes the port, so the caller must open it again, back at 1200 baud.
    // Settings that cannot be resolved leave it open at the old speed.
    if (!line_.AcceptsSpeed(line.baud)) {
        Close();
        return kLinkFailed;
    }
    speed_ = line.baud;
    line_.counters_.speeds.push_back(speed_);
    return kLinkOk;
}

int SimulatedLink::Purge() {
    if (!IsOpen()) {
        return 0;
    }
    Collect();
    line_.counters_.bytesLost += received_.size();
    received_.clear();
    return 1;
}

std::uint32_t SimulatedLink::Ticks() {
    return line_.Ticks();
}

void SimulatedLink::WaitUntil(std::uint32_t target) {
    if (!TicksReached(Ticks(), target)) {
        line_.AdvanceTo(line_.UsAtTicks(target));
    }
}

void SimulatedLink::Collect() {
    LinePeer* peer = line_.peer_;
    if (peer == nullptr) {
        return;
    }
    arrived_.clear();
    peer->TakeReady(line_.nowUs_, arrived_);
    for (const PeerByte& byte : arrived_) {
        // A byte sent at another rate than the link's is lost, as when the peer still talks at
        // 1200 after a switch to 9600.
        if (IsOpen() && byte.baud == speed_) {
            received_.push_back(byte.value);
        } else {
            ++line_.counters_.bytesLost;
        }
    }
}

void SimulatedLink::DiscardArrived() {
    received_.clear();
    if (LinePeer* peer = line_.peer_; peer != nullptr) {
        arrived_.clear();
        peer->TakeReady(line_.nowUs_, arrived_);
        line_.counters_.bytesLost += arrived_.size();
    }
}

LinkStatus SimulatedLink::Read(std::uint32_t& count, std::uint8_t* buffer) {
    const std::uint32_t wanted = count;
    if (!IsOpen() || (buffer == nullptr && wanted > 0)) {
        count = 0;
        return kLinkFailed;
    }
    Collect();
    // All or nothing: on a time-out count becomes 0, and the bytes that did arrive stay in
    // received_ for a later read.
    if (received_.size() < wanted) {
        const std::uint32_t deadline = Ticks() + static_cast<std::uint32_t>(timeoutMs);
        while (received_.size() < wanted) {
            if (TicksReached(Ticks(), deadline)) {
                count = 0;
                return kLinkFailed;
            }
            // The clock jumps to the next due byte or to the deadline, whichever comes first.
            std::uint64_t wakeUs = line_.UsAtTicks(deadline);
            const LinePeer* peer = line_.peer_;
            if (const auto next = peer != nullptr ? peer->NextReady() : std::nullopt;
                next && *next < wakeUs) {
                // A peer that reports a byte as due but has not delivered it must not stop
                // the clock.
                wakeUs = std::max(*next, line_.nowUs_ + 1);
            }
            line_.AdvanceTo(wakeUs);
            Collect();
        }
    }
    std::copy_n(received_.begin(), wanted, buffer);
    received_.erase(received_.begin(), received_.begin() + wanted);
    line_.counters_.bytesRead += wanted;
    return kLinkOk;
}

std::uint32_t SimulatedLink::BytesAvailable() {
    if (!IsOpen()) {
        return 0;
    }
    Collect();
    return static_cast<std::uint32_t>(received_.size());
}

LinkStatus SimulatedLink::Write(std::uint32_t count, const std::uint8_t* buffer) {
    if (!IsOpen() || (buffer == nullptr && count > 0)) {
        return kLinkFailed;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        if (LinePeer* peer = line_.peer_; peer != nullptr) {
            // The peer gets each byte at the time its transmission starts; the clock then moves by
            // one byte time, with or without a peer.
            peer->OnReceive(buffer[i], speed_, line_.nowUs_);
        }
        line_.AdvanceTo(line_.nowUs_ + ByteTimeUs(speed_));
        ++line_.counters_.bytesWritten;
    }
    return kLinkOk;
}

void SimulatedLink::SendBreak(std::uint32_t ms) {
    if (!IsOpen()) {
        return;
    }
    breakOn_ = true;
    ++line_.counters_.breaks;
    if (LinePeer* peer = line_.peer_; peer != nullptr) {
        peer->OnBreak(true, line_.nowUs_);
    }
    // With 0 the break stays on until ClearBreak or Close ends it.
    if (ms != 0) {
        Delay(ms);
        ClearBreak();
    }
}

int SimulatedLink::ClearBreak() {
    if (!IsOpen()) {
        return 0;
    }
    if (breakOn_) {
        breakOn_ = false;
        if (LinePeer* peer = line_.peer_; peer != nullptr) {
            peer->OnBreak(false, line_.nowUs_);
        }
    }
    return 1;
}

}  // namespace vs
