// A far end of the simulated line that answers from a script, for byte-exact protocol tests.
// Each step takes the PC's next byte (checking its value where the step names one) and
// queues the step's reply; what the PC sent, at which speed and when, is recorded. When the
// script is used up the peer falls silent, or echoes every byte if told to.
//
//   ScriptedPeer peer;
//   peer.On(0x44, {0x00, 0xFF}).On(0x41, {0xBE, 0xFF, 3, 5, 8, 0x0F, 0xFF});
//   ... run the protocol over a simulated link carrying `peer` ...
//   EXPECT_EQ(peer.Sent(), (Bytes{0x44, 0x41}));
//   EXPECT_TRUE(peer.Mismatches().empty());
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "link/line_peer.h"
#include "support/peer_records.h"

namespace vs::test {

using Bytes = std::vector<std::uint8_t>;

class ScriptedPeer : public LinePeer {
public:
    using Received = ReceivedByte;
    using Break = LineBreak;

    // The next byte from the PC must be `expect`; answer it with `reply`.
    ScriptedPeer& On(std::uint8_t expect, Bytes reply = {});
    // The next byte from the PC, whatever it is, is answered with `reply`.
    ScriptedPeer& OnAny(Bytes reply = {});
    // `count` steps of On(expect, reply).
    ScriptedPeer& Repeat(std::size_t count, std::uint8_t expect, Bytes reply);
    // Spacing between the bytes of the replies of the steps added from now on, on top of the
    // bytes' own time on the line (0: back to back).
    ScriptedPeer& Gap(std::uint64_t gapUs);
    // Bytes the peer sends unasked at `baud`: the first ready at `startUs`, then one every
    // `gapUs`.
    ScriptedPeer& Emit(const Bytes& bytes, std::uint64_t startUs, std::uint64_t gapUs = 0,
                       std::uint32_t baud = 1200);
    // After the script, send every further byte back unchanged instead of ignoring it.
    ScriptedPeer& EchoAfterScript(bool on = true);

    // Everything the PC sent, in order.
    Bytes Sent() const;
    const std::vector<Received>& SentDetailed() const { return received_; }
    const std::vector<Break>& Breaks() const { return breaks_; }
    // Descriptions of bytes that differed from what the script expected.
    const std::vector<std::string>& Mismatches() const { return mismatches_; }
    // Script steps not reached yet.
    std::size_t StepsLeft() const { return steps_.size(); }

    void OnReceive(std::uint8_t byte, std::uint32_t baud, std::uint64_t nowUs) override;
    void OnBreak(bool on, std::uint64_t nowUs) override;
    void TakeReady(std::uint64_t nowUs, std::vector<PeerByte>& out) override;
    std::optional<std::uint64_t> NextReady() const override;

    // Time one byte of 10 bits takes on a line running at `baud`.
    static std::uint64_t ByteTimeUs(std::uint32_t baud);

private:
    struct Step {
        std::optional<std::uint8_t> expect;
        Bytes reply;
        std::uint64_t gapUs;
    };
    void Queue(const Bytes& bytes, std::uint32_t baud, std::uint64_t fromUs, std::uint64_t gapUs);

    std::deque<Step> steps_;
    std::uint64_t gapUs_ = 0;
    bool echo_ = false;
    std::vector<PeerByte> pending_;  // in order of readyUs
    std::uint64_t lineFreeUs_ = 0;   // when the peer's transmitter is free again
    std::vector<Received> received_;
    std::vector<Break> breaks_;
    std::vector<std::string> mismatches_;
};

}  // namespace vs::test
