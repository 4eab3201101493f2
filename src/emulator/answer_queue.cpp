/*
 * Gives each answer byte the time of its arrival and hands bytes over in order once that time has
 * come. Send starts no earlier than lineFreeUs_, so ready times in the queue never go down and
 * TakeReady can stop at the first byte still on its way.
 */
#include "emulator/answer_queue.h"

#include <algorithm>

namespace vs {

std::uint64_t AnswerQueue::ByteTimeUs(std::uint32_t baud) {
    // At 1200 baud 8333.3 becomes 8334; a speed of 0 gives 0 instead of a division by zero.
    return baud == 0 ? 0 : (10'000'000ULL + baud - 1) / baud;
}

void AnswerQueue::Send(std::span<const std::uint8_t> bytes, std::uint32_t baud,
                       std::uint64_t nowUs) {
    std::uint64_t at = std::max(nowUs + latencyUs_, lineFreeUs_);
    const std::uint64_t byteTime = pace_ ? ByteTimeUs(baud) : 0;
    for (std::uint8_t b : bytes) {
        at += byteTime;
        pending_.push_back(PeerByte{b, baud, at});
    }
    lineFreeUs_ = at;
}

void AnswerQueue::TakeReady(std::uint64_t nowUs, std::vector<PeerByte>& out) {
    while (!pending_.empty() && pending_.front().readyUs <= nowUs) {
        out.push_back(pending_.front());
        pending_.pop_front();
    }
}

std::optional<std::uint64_t> AnswerQueue::NextReady() const {
    if (pending_.empty()) {
        return std::nullopt;
    }
    return pending_.front().readyUs;
}

}  // namespace vs
