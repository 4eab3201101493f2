/*
 * Works out from an archive's memory how many samples it has recorded, and adds more. RingOf reads
 * the geometry from the header, RecordedSamples turns end marker and wrap count into a running
 * total, and RecordSamples raises that total and derives the new layout from it. Memory, endMarker
 * and usedLength have to change together, as the next call starts from them.
 */
#include "emulator/recording.h"

#include <algorithm>
#include <bit>

#include "core/byte_order.h"
#include "emulator/logger_memory.h"
#include "emulator/sample_curves.h"

namespace vs {

namespace {

using namespace logger_memory;

struct Ring {
    std::uint32_t headerSize = 0;
    std::uint32_t sampleSize = 0;
    std::uint32_t slots = 0;  // sample slots of the data area, the marker's included
    bool wrapMode = false;
    std::uint16_t wrapCount = 0;
};

// Leaves `slots` at 0 when there is no data area, the header is too short to hold the wrap count,
// or no channel is enabled. Callers refuse fewer than two slots, since the marker takes one.
Ring RingOf(const BuiltArchive& archive) {
    Ring ring;
    const auto& memory = archive.memory;
    ring.headerSize = archive.headerSize;
    if (memory.size() <= ring.headerSize || ring.headerSize <= kWrapCountOffset + 1)
        return ring;
    // One byte per enabled channel: a mask of 0x0B gives 3-byte samples, and 1000 data bytes then
    // make 333 slots with one byte left over.
    ring.sampleSize =
        static_cast<std::uint32_t>(std::popcount(memory[kChannelEnableOffset] & 0x0Fu));
    if (ring.sampleSize != 0)
        ring.slots = static_cast<std::uint32_t>(memory.size() - ring.headerSize) / ring.sampleSize;
    ring.wrapMode = (memory[kChannelEnableOffset] & kWrapModeBit) != 0;
    ring.wrapCount = ReadU16BE(memory.data() + kWrapCountOffset);
    return ring;
}

}  // namespace

std::uint64_t RecordedSamples(const BuiltArchive& archive) {
    const Ring ring = RingOf(archive);
    if (ring.slots < 2 || archive.endMarker < ring.headerSize)
        return 0;
    const std::uint64_t markerSlot = (archive.endMarker - ring.headerSize) / ring.sampleSize;
    if (ring.wrapCount == 0)
        return markerSlot;
    // The oldest sample kept is the one after the marker; the ring holds slots - 1 of them.
    const std::uint64_t oldest = (ring.wrapCount - 1ull) * ring.slots + markerSlot;
    // With 10 slots, wrap count 2 and the marker in slot 3, `oldest` is 13 and the total 22.
    // RecordSamples does the reverse: 22 gives 13 again, hence wrap count 2 and slot 3.
    return oldest + ring.slots - 1;
}

std::uint32_t RecordSamples(BuiltArchive& archive, DeploymentConfig& deployment,
                            std::uint32_t count) {
    const Ring ring = RingOf(archive);
    if (ring.slots < 2 || count == 0)
        return 0;
    const std::uint64_t before = RecordedSamples(archive);
    std::uint64_t after = before + count;
    if (!ring.wrapMode)
        after = std::min<std::uint64_t>(after, ring.slots - 1);  // full: the logger stops
    // The wrap count has 16 bits.
    after = std::min<std::uint64_t>(after, 65535ull * ring.slots + ring.slots - 2);
    // At the wrap-count limit `oldest` is 65535 * slots - 1, which still yields 65535 below. A
    // recording already at its limit is left untouched.
    if (after <= before)
        return 0;

    auto& memory = archive.memory;
    const std::uint32_t h = ring.headerSize;
    const std::uint32_t s = ring.sampleSize;
    if (after < ring.slots) {
        // Still the first time round: the new samples go where the marker was.
        const auto samples = GenerateSamples(deployment, static_cast<std::uint32_t>(before),
                                             static_cast<std::uint32_t>(after - before));
        std::copy(samples.begin(), samples.end(), memory.begin() + h + before * s);
        archive.endMarker = static_cast<std::uint32_t>(h + after * s);
        // GenerateSamples clamps its bytes to 1..255, so no sample byte can pass for this 0.
        memory[archive.endMarker] = 0;
        archive.usedLength = archive.endMarker + 1;
        deployment.sampleCount = static_cast<std::uint32_t>(after);
    } else {
        // Round the ring: the marker in the slot of the oldest sample, which is overwritten;
        // the samples kept follow it.
        const std::uint64_t oldest = after - ring.slots + 1;
        const auto wrapCount = static_cast<std::uint16_t>(oldest / ring.slots + 1);
        const auto markerSlot = static_cast<std::uint32_t>(oldest % ring.slots);
        // The whole ring is regenerated, not just the new samples: a sample follows from the
        // deployment and its index alone.
        const auto samples =
            GenerateSamples(deployment, static_cast<std::uint32_t>(oldest), ring.slots - 1);
        for (std::uint32_t k = 0; k + 1 < ring.slots; ++k) {
            // With 10 slots and the marker in slot 3, the nine samples fill slots 4 to 9, then 0
            // to 2.
            const std::uint32_t slot = (markerSlot + 1 + k) % ring.slots;
            std::copy_n(samples.begin() + std::size_t{k} * s, s, memory.begin() + h + slot * s);
        }
        archive.endMarker = h + markerSlot * s;
        memory[archive.endMarker] = 0;
        archive.usedLength = static_cast<std::uint32_t>(memory.size());
        WriteU16BE(memory.data() + kWrapCountOffset, wrapCount);
        deployment.wrapped = true;
        deployment.wrapCount = wrapCount;
        deployment.wrapMarkerSlot = markerSlot;
    }
    // Rounded up, less one: memory used up to exactly one block gives 0, one byte more gives 1.
    const std::uint32_t blocks =
        static_cast<std::uint32_t>((archive.usedLength + kBlockSize - 1) / kBlockSize - 1);
    // The field is a single byte, so larger counts stay at 255 instead of wrapping.
    memory[kUsedBlocksOffset] = static_cast<std::uint8_t>(std::min(blocks, 255u));
    return static_cast<std::uint32_t>(after - before);
}

}  // namespace vs
