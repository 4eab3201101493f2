// A logger that says whatever it is told to: the far end of a simulated line whose answers
// come from a script of bytes (the fuzzer's input), one answer per byte the PC sends.
//
// Script format, answer after answer:
//   control byte c:  c & 0x3F  number of answer bytes that follow; 63 means that two more
//                              bytes (big-endian) give the number
//                    c >> 6    when the first byte is on its way: 0 at once, then 20 ms,
//                              250 ms (a read time-out) or 1100 ms (past every time-out)
//   the answer's bytes, which go out back to back at the speed the PC's byte came at.
// A break takes no answer. When the script runs out the logger falls silent; a truncated
// last answer sends what it has.
//
// AnswerRecorder goes the other way: it sits between the line and a real logger model,
// passes everything through and writes down each answer in this format, so that a healthy
// run of the emulator becomes a seed that replays the same conversation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "link/line_peer.h"

namespace vs::fuzz {

class AnswerScript : public LinePeer {
public:
    explicit AnswerScript(std::span<const std::uint8_t> script) : script_(script) {}

    void OnReceive(std::uint8_t byte, std::uint32_t baud, std::uint64_t nowUs) override;
    void OnBreak(bool, std::uint64_t) override {}
    void TakeReady(std::uint64_t nowUs, std::vector<PeerByte>& out) override;
    std::optional<std::uint64_t> NextReady() const override;

    std::size_t AnswersGiven() const { return answers_; }
    bool Exhausted() const { return position_ >= script_.size(); }

private:
    std::span<const std::uint8_t> script_;
    std::size_t position_ = 0;
    std::size_t answers_ = 0;
    std::uint64_t lineFreeUs_ = 0;  // when the last queued byte has gone out
    std::deque<PeerByte> pending_;
};

// Appends one answer in script format.
void AppendAnswer(std::vector<std::uint8_t>& script, std::span<const std::uint8_t> answer,
                  std::uint8_t delayClass = 0);

class AnswerRecorder : public LinePeer {
public:
    // `logger` must answer at once (no latency, not paced), so that everything it says to a
    // byte is there when the byte has been handed over.
    explicit AnswerRecorder(LinePeer& logger) : logger_(logger) {}

    void OnReceive(std::uint8_t byte, std::uint32_t baud, std::uint64_t nowUs) override;
    void OnBreak(bool on, std::uint64_t nowUs) override;
    void TakeReady(std::uint64_t nowUs, std::vector<PeerByte>& out) override;
    std::optional<std::uint64_t> NextReady() const override;

    const std::vector<std::uint8_t>& Script() const { return script_; }

private:
    LinePeer& logger_;
    std::vector<std::uint8_t> script_;
    std::vector<PeerByte> answer_;
    std::deque<PeerByte> pending_;
};

}  // namespace vs::fuzz
