// A stand-in for the logger on a simulated line: it sends bytes at set times, can echo what
// it is sent, and remembers everything the PC did to it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "link/line_peer.h"
#include "support/peer_records.h"

namespace vs::test {

class ScheduledPeer : public LinePeer {
public:
    using Received = ReceivedByte;
    using Break = LineBreak;

    void Send(std::uint8_t value, std::uint64_t readyUs, std::uint32_t baud = 1200) {
        const PeerByte byte{value, baud, readyUs};
        const auto later = std::upper_bound(
            pending_.begin(), pending_.end(), readyUs,
            [](std::uint64_t us, const PeerByte& queued) { return us < queued.readyUs; });
        pending_.insert(later, byte);
    }
    // `value` every `everyUs` from `firstUs` up to and including `lastUs`.
    void SendEvery(std::uint8_t value, std::uint64_t firstUs, std::uint64_t everyUs,
                   std::uint64_t lastUs) {
        for (std::uint64_t us = firstUs; us <= lastUs; us += everyUs) {
            Send(value, us);
        }
    }
    // Answers every byte with the same byte, `delayUs` after it began, at the PC's speed.
    void EchoAfter(std::uint64_t delayUs) { echoDelayUs_ = delayUs; }

    void OnReceive(std::uint8_t byte, std::uint32_t baud, std::uint64_t nowUs) override {
        received.push_back({byte, baud, nowUs});
        if (echoDelayUs_) {
            Send(byte, nowUs + *echoDelayUs_, baud);
        }
    }
    void OnBreak(bool on, std::uint64_t nowUs) override { breaks.push_back({on, nowUs}); }
    void TakeReady(std::uint64_t nowUs, std::vector<PeerByte>& out) override {
        while (!pending_.empty() && pending_.front().readyUs <= nowUs) {
            out.push_back(pending_.front());
            pending_.pop_front();
        }
    }
    std::optional<std::uint64_t> NextReady() const override {
        if (pending_.empty()) {
            return std::nullopt;
        }
        return pending_.front().readyUs;
    }

    std::vector<Received> received;
    std::vector<Break> breaks;

private:
    std::deque<PeerByte> pending_;
    std::optional<std::uint64_t> echoDelayUs_;
};

inline constexpr std::uint64_t kMs = 1000;  // microseconds

}  // namespace vs::test
