// Pieces of the logger's side of a conversation, for scripting a ScriptedPeer: the answers
// an acknowledged logger gives during Connect, the header block and the memory blocks.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "link/simulated_link.h"
#include "protocol/archive_session.h"
#include "support/scripted_peer.h"

namespace vs::test {

// A simulated line whose far end is a script.
struct ScriptedLine {
    ScriptedPeer peer;
    SimulatedLine line{&peer};
};

// A session with its port open at 1200 baud, for the exchanges that need no Connect.
class OpenSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(session.Link().Open(1, 8192, 512), kLinkOk);
        session.Link().SetTimeout(300);
    }
    ScriptedLine wire;
    ArchiveSession session{wire.line.Factory()};
};

inline Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The acknowledged answer to A (0x41): BE FF, the count, the bytes, FF.
inline Bytes IdentificationAnswer(const Bytes& bytes) {
    Bytes answer{0xBE, 0xFF, static_cast<std::uint8_t>(bytes.size())};
    answer.insert(answer.end(), bytes.begin(), bytes.end());
    answer.push_back(0xFF);
    return answer;
}

// Connect up to and including the mask byte: D (0x44), A (0x41) with the given identification
// bytes, J (0x4A) answered by B5 FF and `mask`.
inline void ScriptConnectUpToMask(ScriptedPeer& peer, const Bytes& identification,
                                  std::uint8_t mask) {
    peer.On(0x44, {0x00, 0xFF})
        .On(0x41, IdentificationAnswer(identification))
        .On(0x4A, {0xB5, 0xFF, mask});
}

// A complete Connect to a type-8 logger of level 5 that offers no raised speed: the session
// ends up at 1200 baud with block checksums.
inline void ScriptConnect(ScriptedPeer& peer) {
    ScriptConnectUpToMask(peer, {5, 8, 0x1F}, 0x00);
}

inline std::uint16_t BlockSum(const Bytes& memory, std::uint32_t block) {
    std::uint16_t sum = 0;
    for (std::uint32_t k = 0; k < 256; ++k)
        sum = static_cast<std::uint16_t>(sum + memory[block * 256 + k]);
    return sum;
}

inline Bytes Block(const Bytes& memory, std::uint32_t block) {
    return {memory.begin() + block * 256, memory.begin() + (block + 1) * 256};
}

// ReadHeader: D (0x44) -> 00 FF, E (0x45) -> the header block, FF, then `after`.
inline void ScriptHeader(ScriptedPeer& peer, const Bytes& memory, const Bytes& after = {}) {
    peer.On(0x44, {0x00, 0xFF}).On(0x45, Concat(Concat(Block(memory, 0), {0xFF}), after));
}

// The answer to Q (0x51) when the logger's last block was `block` of `memory`.
inline Bytes SumAnswer(const Bytes& memory, std::uint32_t block) {
    const std::uint16_t sum = BlockSum(memory, block);
    return {0xAE, 0xFF, static_cast<std::uint8_t>(sum >> 8), static_cast<std::uint8_t>(sum), 0xFF};
}

// Blocks first..last of `memory`, each preceded by the sum exchange for the block before
// when `checksums` is set, and then the exchange for the last one. `after` follows the
// last answer.
inline void ScriptBlocks(ScriptedPeer& peer, const Bytes& memory, std::uint32_t first,
                         std::uint32_t last, bool checksums, const Bytes& after = {}) {
    for (std::uint32_t block = first; block <= last; ++block) {
        if (checksums)
            peer.On(0x51, SumAnswer(memory, block - 1));
        Bytes reply = Concat(Block(memory, block), {0xFF});
        if (block == last && !checksums)
            reply = Concat(reply, after);
        peer.On(0x45, reply);
    }
    if (checksums)
        peer.On(0x51, Concat(SumAnswer(memory, last), after));
}

}  // namespace vs::test
