// Reads one archived deployment out of the logger into a LoggerImage, over a port of its own:
// connect (wake, identify, raise the line speed), select the archive, receive the header
// block, receive the memory block by block, complete, end.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "link/port_factory.h"
#include "protocol/logger_session.h"

namespace vs {

class ArchiveSession : public LoggerSession {
public:
    explicit ArchiveSession(PortFactory factory = {});
    ~ArchiveSession() override;

    std::unique_ptr<LoggerImage> TakeImage() override;
    ResultCode AttachImage(std::unique_ptr<LoggerImage> image) override;
    ResultCode StartUpload(std::int16_t leadSeconds) override;
    ResultCode UploadNext() override;
    ResultCode Stop() override;
    ResultCode Prepare() override;
    ResultCode ReadNext() override;
    ResultCode ReadNextPlain() override;
    ResultCode Complete() override;
    ResultCode Connect() override;
    ResultCode Disconnect() override;
    ResultCode End() override;
    ResultCode ReadHeader() override;
    std::uint32_t BytesToRead() const override;

    // The logger's current reading: five nonzero bytes. 6 means none has arrived yet; the
    // request for it has been sent and a later call collects the answer.
    virtual ResultCode PollReading(std::array<std::uint8_t, 5>& out);
    virtual ResultCode SelectArchive(std::uint16_t n);
    // Passes on whatever byte the logger sent as its current archive number (normally 0 to
    // 7; a time-out gives 0xFFFF). The caller decides what to do with other values.
    virtual ResultCode CurrentArchive(std::uint16_t& out);
    virtual bool NoChecksums() const { return checksums == 0; }
    virtual ResultCode Command(std::uint8_t c);
    virtual ResultCode SendValueAcked(std::uint8_t v);
    virtual ResultCode SendValueEchoed(std::uint8_t v);
    virtual ResultCode NegotiateSpeed(std::uint16_t mask);
    virtual ResultCode TrySpeed(std::uint16_t mask, std::uint16_t code);

    // The Q (0x51) after the last block. Some loggers answer Q (0x51) only between blocks; a run
    // that met one stops asking (false), and the archive's last block then goes unchecked.
    void SetAskFinalSum(bool ask) { askFinalSum = ask; }
    // After a complete transfer with block checksums: whether the last block's sum was
    // compared. False when the logger gave no answer at all to the final Q (0x51), or it was not
    // asked; every other byte of the archive was checked.
    bool LastBlockChecked() const { return lastBlockChecked; }
    // The logger left the final Q (0x51) entirely unanswered in this session.
    bool FinalSumSilent() const { return finalSumSilent; }
    // After ReadHeader: the header block arrived whole, with its FF, and every one of its 256
    // bytes is FF (an erased slot) or every one is 00 (a cleared one). Such a slot holds no
    // deployment; ReadHeader's code for it (11 or 7) says only that it is no header.
    bool HeaderBlank() const { return headerBlank; }

    // The session's port and image, for inspection.
    PortLink& Link() { return *link; }
    const LoggerImage* Image() const { return image.get(); }

private:
    void ClosePort();
    // The Q (0x51) exchange: the logger's sum of the block it sent last against blockSum.
    ResultCode CheckBlockSum();
    // The logger's two sum bytes (and the byte after them) against blockSum.
    ResultCode CompareBlockSum();
    // The Q (0x51) after the last block: as CheckBlockSum, but silence keeps the archive.
    ResultCode CheckLastBlockSum();
    // Terminator of the block before offset d, checksum exchange, request of the next block.
    ResultCode StartNextBlock(std::uint32_t d, bool withChecksum);
    // The archive byte at offset d: from the header copy, or the next one on the line.
    ResultCode ReceiveByte(std::uint32_t d, bool withChecksum, std::uint8_t& b);
    bool TransferHasRoom() const;

    std::unique_ptr<PortLink> link;
    std::unique_ptr<LoggerImage> image;
    std::uint16_t blockLeft = 0;  // bytes still to come in the current 256-byte block
    std::uint16_t blockSum = 0;   // sum of the current block's bytes, modulo 65536
    std::uint8_t checksums = 0;   // block checksums in use (the logger accepted J)
    bool askFinalSum = true;
    bool lastBlockChecked = true;
    bool finalSumSilent = false;
    bool headerBlank = false;
};

}  // namespace vs
