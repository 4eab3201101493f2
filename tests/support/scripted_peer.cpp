/*
 * Plays the far end of a simulated line from a queue of steps, in the caller's microsecond time.
 * On, OnAny and Repeat add steps; OnReceive records each incoming byte, uses up one step and hands
 * its reply to Queue, which gives the bytes their ready times. Emit puts unasked bytes into the
 * same pending_ list, and TakeReady and NextReady depend on that list staying sorted by time.
 */
#include "scripted_peer.h"

#include <algorithm>
#include <cstdio>

namespace vs::test {

namespace {
// The logger starts answering this long after a byte has arrived.
constexpr std::uint64_t kTurnaroundUs = 500;
}  // namespace

// Rounded up, so a byte is not ready too early: 1200 baud gives 8334 us, not 8333. A baud of 0
// gives 0 instead of a division by zero.
std::uint64_t ScriptedPeer::ByteTimeUs(std::uint32_t baud) {
    return baud == 0 ? 0 : (10ull * 1000000ull + baud - 1) / baud;
}

ScriptedPeer& ScriptedPeer::On(std::uint8_t expect, Bytes reply) {
    // The step copies the current gap, so a later Gap call does not change it.
    steps_.push_back({expect, std::move(reply), gapUs_});
    return *this;
}

ScriptedPeer& ScriptedPeer::OnAny(Bytes reply) {
    steps_.push_back({std::nullopt, std::move(reply), gapUs_});
    return *this;
}

ScriptedPeer& ScriptedPeer::Repeat(std::size_t count, std::uint8_t expect, Bytes reply) {
    for (std::size_t i = 0; i < count; ++i)
        On(expect, reply);
    return *this;
}

ScriptedPeer& ScriptedPeer::Gap(std::uint64_t gapUs) {
    gapUs_ = gapUs;
    return *this;
}

ScriptedPeer& ScriptedPeer::Emit(const Bytes& bytes, std::uint64_t startUs, std::uint64_t gapUs,
                                 std::uint32_t baud) {
    std::uint64_t at = startUs;
    for (std::uint8_t b : bytes) {
        pending_.push_back({b, baud, at});
        at += gapUs;
    }
    // Stable, so bytes with equal times keep the order in which they were sent, as with a gap of
    // 0.
    std::stable_sort(pending_.begin(), pending_.end(),
                     [](const PeerByte& a, const PeerByte& b) { return a.readyUs < b.readyUs; });
    return *this;
}

ScriptedPeer& ScriptedPeer::EchoAfterScript(bool on) {
    echo_ = on;
    return *this;
}

Bytes ScriptedPeer::Sent() const {
    Bytes out;
    out.reserve(received_.size());
    for (const auto& r : received_)
        out.push_back(r.value);
    return out;
}

void ScriptedPeer::Queue(const Bytes& bytes, std::uint32_t baud, std::uint64_t fromUs,
                         std::uint64_t gapUs) {
    // A reply waits for the turnaround and for the previous reply to finish. On an idle line at
    // 1200 baud, a byte received at 10000 us has its first reply byte ready at 10500 + 8334 =
    // 18834.
    std::uint64_t at = std::max(fromUs + kTurnaroundUs, lineFreeUs_);
    for (std::uint8_t b : bytes) {
        at += ByteTimeUs(baud);
        pending_.push_back({b, baud, at});
        at += gapUs;
    }
    // Includes the gap after the last byte, so the next reply keeps that spacing too.
    lineFreeUs_ = at;
    std::stable_sort(pending_.begin(), pending_.end(),
                     [](const PeerByte& a, const PeerByte& b) { return a.readyUs < b.readyUs; });
}

void ScriptedPeer::OnReceive(std::uint8_t byte, std::uint32_t baud, std::uint64_t nowUs) {
    received_.push_back({byte, baud, nowUs});
    if (steps_.empty()) {
        if (echo_)
            Queue({byte}, baud, nowUs, 0);
        return;
    }
    Step step = std::move(steps_.front());
    steps_.pop_front();
    // A wrong byte is noted but still uses up the step and gets its reply, so later steps stay in
    // line. The byte number in the text counts from 0.
    if (step.expect && *step.expect != byte) {
        char text[96];
        std::snprintf(text, sizeof text, "byte %zu: expected %02X, got %02X", received_.size() - 1,
                      *step.expect, byte);
        mismatches_.emplace_back(text);
    }
    Queue(step.reply, baud, nowUs, step.gapUs);
}

void ScriptedPeer::OnBreak(bool on, std::uint64_t nowUs) {
    breaks_.push_back({on, nowUs});
}

void ScriptedPeer::TakeReady(std::uint64_t nowUs, std::vector<PeerByte>& out) {
    // The list is sorted, so the ready bytes form its front part; one due exactly at nowUs is
    // included.
    auto end = std::find_if(pending_.begin(), pending_.end(),
                            [nowUs](const PeerByte& b) { return b.readyUs > nowUs; });
    out.insert(out.end(), pending_.begin(), end);
    pending_.erase(pending_.begin(), end);
}

std::optional<std::uint64_t> ScriptedPeer::NextReady() const {
    if (pending_.empty())
        return std::nullopt;
    return pending_.front().readyUs;
}

}  // namespace vs::test
