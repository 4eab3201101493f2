/*
 * Plays a byte script as a logger's answers, and turns a real logger's answers into such a script.
 * Each received byte makes OnReceive queue one answer with the time each byte is ready; TakeReady
 * hands over what is due and NextReady tells when to ask again. The recorder lets its logger
 * answer first, then writes the answer down and queues the same bytes for the line.
 */
#include "answer_script.h"

#include <algorithm>

namespace vs::fuzz {

namespace {

constexpr std::uint8_t kCountMask = 0x3F;
constexpr std::uint8_t kLongCount = 0x3F;
constexpr std::uint64_t kDelayUs[4] = {0, 20'000, 250'000, 1'100'000};

// Start, eight data bits and stop, as the line carries them.
std::uint64_t ByteTimeUs(std::uint32_t baud) {
    // Ten bits in microseconds, rounded up: 9600 baud gives 1042. A speed of 0 takes no time.
    return baud == 0 ? 0 : (10'000'000ULL + baud - 1) / baud;
}

}  // namespace

void AnswerScript::OnReceive(std::uint8_t, std::uint32_t baud, std::uint64_t nowUs) {
    if (position_ >= script_.size())
        return;
    const std::uint8_t control = script_[position_++];
    std::size_t count = control & kCountMask;
    if (count == kLongCount) {
        if (script_.size() - position_ < 2) {
            position_ = script_.size();
            return;
        }
        // Big-endian: 0x01 0x2C gives 300.
        count = std::size_t{script_[position_]} << 8 | script_[position_ + 1];
        position_ += 2;
    }
    count = std::min(count, script_.size() - position_);
    ++answers_;

    // The delay counts from the PC's byte, but an answer waits until the one before has gone out.
    // This keeps `pending_` in time order, so looking at its front is enough.
    std::uint64_t at = std::max(nowUs + kDelayUs[control >> 6], lineFreeUs_);
    const std::uint64_t byteTime = ByteTimeUs(baud);
    for (std::size_t k = 0; k < count; ++k) {
        at += byteTime;
        pending_.push_back(PeerByte{script_[position_ + k], baud, at});
    }
    position_ += count;
    lineFreeUs_ = at;
}

void AnswerScript::TakeReady(std::uint64_t nowUs, std::vector<PeerByte>& out) {
    while (!pending_.empty() && pending_.front().readyUs <= nowUs) {
        out.push_back(pending_.front());
        pending_.pop_front();
    }
}

std::optional<std::uint64_t> AnswerScript::NextReady() const {
    if (pending_.empty())
        return std::nullopt;
    return pending_.front().readyUs;
}

void AppendAnswer(std::vector<std::uint8_t>& script, std::span<const std::uint8_t> answer,
                  std::uint8_t delayClass) {
    const std::uint8_t delay = static_cast<std::uint8_t>((delayClass & 3) << 6);
    // 63 marks the long form, so an answer of exactly 63 bytes needs it too.
    if (answer.size() < kLongCount) {
        script.push_back(static_cast<std::uint8_t>(delay | answer.size()));
    } else {
        script.push_back(static_cast<std::uint8_t>(delay | kLongCount));
        script.push_back(static_cast<std::uint8_t>(answer.size() >> 8));
        script.push_back(static_cast<std::uint8_t>(answer.size()));
    }
    script.insert(script.end(), answer.begin(), answer.end());
}

void AnswerRecorder::OnReceive(std::uint8_t byte, std::uint32_t baud, std::uint64_t nowUs) {
    logger_.OnReceive(byte, baud, nowUs);
    answer_.clear();
    logger_.TakeReady(nowUs, answer_);
    std::vector<std::uint8_t> values;
    for (const PeerByte& b : answer_)
        values.push_back(b.value);
    // An empty answer is written as well, as a control byte of 0; without it later answers would
    // replay against the wrong bytes.
    AppendAnswer(script_, values);
    pending_.insert(pending_.end(), answer_.begin(), answer_.end());
}

void AnswerRecorder::OnBreak(bool on, std::uint64_t nowUs) {
    logger_.OnBreak(on, nowUs);
}

void AnswerRecorder::TakeReady(std::uint64_t nowUs, std::vector<PeerByte>& out) {
    while (!pending_.empty() && pending_.front().readyUs <= nowUs) {
        out.push_back(pending_.front());
        pending_.pop_front();
    }
}

std::optional<std::uint64_t> AnswerRecorder::NextReady() const {
    if (pending_.empty())
        return std::nullopt;
    return pending_.front().readyUs;
}

}  // namespace vs::fuzz
