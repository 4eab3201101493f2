// The archive's memory, as it comes over the line (bytes in hex, PC -> logger, then
// logger -> PC), one ReadByte per byte under a 300 ms time-out (a missing byte is 6).
//
// The memory is fetched in 256-byte blocks from offset 0. The first block is the header
// block, which ReadHeader has already received (with its FF); its bytes are copied, not read
// again. Every further block is:
//
//   (with checksums)  Q (0x51)  ->  AE FF, sum high, sum low, one more byte (ignored)
//                     E (0x45)  ->  256 bytes, FF
//
// The sum is that of the previous block's 256 bytes modulo 65536 (so the first one checks
// the header block); a differing or missing sum byte is 17. Each block's FF is read just
// before the next block is asked for, or at the end of the transfer (anything else: 9).
// After the last block's FF, one more Q (0x51) exchange checks the last block, so that no byte
// of the archive is saved unchecked; when the transfer ends in the header block, that
// exchange checks the header block (whose own checksum stops at offset 181). Some loggers
// answer Q (0x51) only between blocks and say nothing at all here: when not even the first byte
// of the acknowledgement comes within the 300 ms, the archive is kept with its last block
// unchecked (every other sum matched), and Complete waits for a quiet line before G (0x47) so that
// a late answer cannot be taken for the acknowledgement of G (0x47). A wrong sum, or one that
// arrives only in part, is 17 as between blocks.
//
// The first zero byte past the header is the end-of-data marker. A logger whose memory has
// not wrapped is read only to the end of the block holding the marker: the rest of that
// block is read and thrown away, then its FF. If the marker lies in the header block no
// data block is asked for at all. A wrapped memory is read in full, and a second zero in it
// is 12.
#include "protocol/archive_session.h"

#include "protocol/command_framing.h"

namespace vs {

namespace {

using header::kBlockSize;

}  // namespace

ResultCode ArchiveSession::Prepare() {
    if (!image)
        return rc::kNoMemory;
    remaining = total = image->MemorySize();
    blockLeft = kBlockSize;
    blockSum = 0;
    lastBlockChecked = true;
    finalSumSilent = false;
    if (image->AllocateData() != 0)
        return rc::kNoMemory;
    link->SetTimeout(kExchangeTimeoutMs);
    return rc::kOk;
}

// The data area must hold offset total - remaining. It does after Prepare until the
// transfer is complete; a call after that, or on an image swapped for a smaller one, must
// not write past the buffer.
bool ArchiveSession::TransferHasRoom() const {
    return image && image->HasData() && remaining != 0 && total - remaining < image->DataSize();
}

ResultCode ArchiveSession::CheckBlockSum() {
    const ResultCode r = Command(cmd::kBlockChecksum);
    if (r != rc::kOk)
        return r;
    return CompareBlockSum();
}

ResultCode ArchiveSession::CheckLastBlockSum() {
    lastBlockChecked = false;
    if (!askFinalSum)
        return rc::kOk;
    const ResultCode r = Command(cmd::kBlockChecksum);
    if (r == rc::kTimeout) {
        finalSumSilent = true;  // not even an acknowledgement: a logger that is not asked here
        return rc::kOk;
    }
    if (r != rc::kOk)
        return r;
    const ResultCode compared = CompareBlockSum();
    lastBlockChecked = compared == rc::kOk;
    return compared;
}

ResultCode ArchiveSession::CompareBlockSum() {
    const std::uint16_t high = link->ReadByte();
    const std::uint16_t low = link->ReadByte();
    link->ReadByte();
    if (high == kNoByte || low == kNoByte)
        return rc::kBlockChecksum;
    if (((high << 8) | low) != blockSum)
        return rc::kBlockChecksum;
    blockSum = 0;
    return rc::kOk;
}

ResultCode ArchiveSession::StartNextBlock(std::uint32_t d, bool withChecksum) {
    if (d != kBlockSize) {
        const ResultCode r = ExpectTerminator(*link);
        if (r != rc::kOk)
            return r;
    }
    if (withChecksum) {
        const ResultCode r = CheckBlockSum();
        if (r != rc::kOk)
            return r;
    }
    Command(cmd::kNextBlock);
    link->ExpectBytes(kBlockSize + 1);  // the block and its FF
    blockLeft = kBlockSize;
    return rc::kOk;
}

ResultCode ArchiveSession::ReceiveByte(std::uint32_t d, bool withChecksum, std::uint8_t& b) {
    if (d < kBlockSize) {
        b = image->HeaderCopy()[d];  // it came with the header block
        return rc::kOk;
    }
    if (blockLeft == 0) {
        const ResultCode r = StartNextBlock(d, withChecksum);
        if (r != rc::kOk)
            return r;
    }
    const std::uint16_t r = link->ReadByte();
    if (r == kNoByte)
        return rc::kTimeout;
    b = static_cast<std::uint8_t>(r);
    return rc::kOk;
}

ResultCode ArchiveSession::ReadNext() {
    if (!TransferHasRoom())
        return rc::kNoMemory;
    const std::uint32_t d = total - remaining;
    std::uint8_t* data = image->MutableData();

    std::uint8_t b = 0;
    if (const ResultCode r = ReceiveByte(d, checksums != 0, b); r != rc::kOk)
        return r;
    data[d] = b;
    if (checksums != 0)
        blockSum = static_cast<std::uint16_t>(blockSum + b);

    --remaining;
    --blockLeft;
    image->SetUsedLength(total - remaining);

    const std::uint32_t used = image->UsedLength();
    if (used > image->HeaderSize() && b == 0) {
        if (!image->IsWrapped())
            remaining = 0;
        if (remaining == 0 && blockLeft != 0 && used > kBlockSize) {
            // The rest of the marker's block comes anyway; it is not part of the archive.
            for (std::uint16_t k = 0; k < blockLeft; ++k) {
                const std::uint16_t rest = link->ReadByte();
                if (rest == kNoByte)
                    return rc::kTimeout;
                blockSum = static_cast<std::uint16_t>(blockSum + rest);
            }
        }
        if (image->EndMarker() != 0)
            return rc::kSecondEndMarker;
        image->SetEndMarker(used - 1);
    }
    if (remaining != 0)
        return rc::kOk;
    if (used > kBlockSize) {
        if (const ResultCode r = ExpectTerminator(*link); r != rc::kOk)
            return r;
    } else {
        // The transfer ended in the header block: its unread tail is in the copy.
        const std::uint8_t* header = image->HeaderCopy();
        for (std::uint32_t k = used; k < kBlockSize; ++k)
            blockSum = static_cast<std::uint16_t>(blockSum + header[k]);
    }
    return checksums != 0 ? CheckLastBlockSum() : rc::kOk;
}

ResultCode ArchiveSession::ReadNextPlain() {
    if (!TransferHasRoom())
        return rc::kNoMemory;
    const std::uint32_t d = total - remaining;
    std::uint8_t* data = image->MutableData();

    std::uint8_t b = 0;
    if (const ResultCode r = ReceiveByte(d, false, b); r != rc::kOk)
        return r;
    data[d] = b;

    --remaining;
    --blockLeft;
    image->SetUsedLength(total - remaining);
    if (remaining != 0)
        return rc::kOk;
    return ExpectTerminator(*link);
}

std::uint32_t ArchiveSession::BytesToRead() const {
    if (!image)
        return total;
    const std::uint32_t usedBlocks = image->UsedBlocks();
    const std::uint32_t used = (usedBlocks + 1) * std::uint32_t{kBlockSize};
    if (image->WrapCount() == 0 && usedBlocks != 0 && used <= total)
        return used;
    return total;
}

}  // namespace vs
