// One archive session, as it looks on the line (bytes in hex, PC -> logger, then
// logger -> PC). Every exchange runs under a 300 ms read time-out; the framing of commands
// and values is in command_framing.cpp, the speed change in speed_negotiation.cpp, the block
// transfer in archive_transfer.cpp.
//
// Connect, at 1200 baud after 100 ms of silence (within 300 ms, else 14):
//   D (0x44)      ->  00 FF
//   A (0x41)      ->  BE FF, n, n bytes ([0] level, [1] device type, ...), FF
//                     (count or a byte missing: 4, port closed; type not 8: 10;
//                      level 3 or less: 25; no FF: 9)
//   J (0x4A)      ->  B5 FF, mask byte; then the speed negotiation; then silence. An FF at
//                     this point is 9; anything else or nothing means the logger does block
//                     checksums. A logger that answers J (0x4A) with some other acknowledgement
//                     (not an echo, not silence) and then falls silent for 100 ms is read
//                     at 1200 baud without checksums; if it keeps talking for 300 ms: 14.
// CurrentArchive (first archive of a run only):
//   L (0x4C)      ->  B3 FF
//   R (0x52)      ->  52 FF, archive number, FF
// SelectArchive(n):
//   L (0x4C)      ->  B3 FF
//   n             ->  n FF   (anything else first: 1)
// ReadHeader:
//   D (0x44)      ->  00 FF
//   E (0x45)      ->  256 header bytes, FF
// the memory, block by block (archive_transfer.cpp), then
// Complete:
//   (after a final Q (0x51) that went unanswered: 100 ms of silence within 300 ms, else 14)
//   G (0x47)      ->  FF     (not checked)
// End, after 500 ms of silence (within 1000 ms, else 14 and the port is closed):
//   H (0x48)      ->  FF
// The port is closed after End whatever H (0x48) got.
#include "protocol/archive_session.h"

#include <algorithm>
#include <new>

#include "protocol/command_framing.h"
#include "protocol/identification_answer.h"

namespace vs {

namespace {

constexpr std::uint16_t kSpeedCodeBits = 0x1F;  // codes 5 to 7 are never asked for

}  // namespace

ArchiveSession::ArchiveSession(PortFactory factory) {
    link = factory();
    if (!link)
        link = PortFactory()();
}

ArchiveSession::~ArchiveSession() = default;  // the port closes itself when destroyed

void ArchiveSession::ClosePort() {
    if (link->IsOpen())
        link->Close();
}

ResultCode ArchiveSession::Command(std::uint8_t c) {
    return vs::Command(*link, c);
}
ResultCode ArchiveSession::SendValueAcked(std::uint8_t v) {
    return vs::SendValueAcked(*link, v);
}
ResultCode ArchiveSession::SendValueEchoed(std::uint8_t v) {
    return vs::SendValueEchoed(*link, v);
}

std::unique_ptr<LoggerImage> ArchiveSession::TakeImage() {
    return std::move(image);
}

ResultCode ArchiveSession::AttachImage(std::unique_ptr<LoggerImage> newImage) {
    image = std::move(newImage);
    if (image) {
        deviceType = image->TypeWord();
        level = image->LevelWord();
    }
    return rc::kOk;
}

ResultCode ArchiveSession::Disconnect() {
    ClosePort();
    return rc::kOk;
}

ResultCode ArchiveSession::Connect() {
    checksums = 0;
    if (link->Open(port, 8192, 512) != kLinkOk)
        return rc::kPortFailed;
    if (link->SetSpeed(1200, 8, 0, 2) != kLinkOk) {
        ClosePort();
        return rc::kPortFailed;
    }
    link->SetTimeout(kExchangeTimeoutMs);
    if (link->WaitQuiet(kQuietGapMs, kQuietLimitMs) == 0)
        return rc::kNotQuiet;

    ResultCode r = Command(cmd::kAttention);
    if (r != rc::kOk)
        return r;
    r = Command(cmd::kIdentify);
    if (r != rc::kOk)
        return r;

    LoggerIdentity identity;
    r = ReadIdentificationAnswer(*link, AnswerStyle::kAcknowledged, identity);
    if (identity.level)
        level = *identity.level;
    if (identity.deviceType)
        deviceType = *identity.deviceType;
    if (r != rc::kOk) {
        ClosePort();
        return r;
    }

    image.reset();
    if (!header::IsLoggerDeviceType(deviceType))
        return rc::kWrongDevice;
    image.reset(new (std::nothrow) LoggerImage());
    if (!header::LevelKeepsArchives(level))
        return rc::kLevelTooLow;
    if (!image)
        return rc::kNoMemory;
    if (link->ReadByte() != kTerminator)
        return rc::kMalformed;

    r = Command(cmd::kSpeedMask);
    if (r == rc::kOk) {
        const std::uint16_t mask = link->ReadByte();
        NegotiateSpeed(mask & kSpeedCodeBits);
        if (link->ReadByte() == kTerminator)
            return rc::kMalformed;
        checksums = 1;
        return rc::kOk;
    }
    if (r == rc::kMalformed) {
        // A logger without the speed command: stay at 1200 baud and read it without block
        // checksums, once its answer has died away.
        return link->WaitQuiet(kQuietGapMs, kQuietLimitMs) != 0 ? rc::kOk : rc::kNotQuiet;
    }
    return r;
}

ResultCode ArchiveSession::CurrentArchive(std::uint16_t& out) {
    ResultCode r = Command(cmd::kArchivePointer);
    if (r != rc::kOk)
        return r;
    r = SendValueEchoed(kReportArchive);
    if (r != rc::kOk)
        return r;
    out = link->ReadByte();
    return link->ReadByte() == kTerminator ? rc::kOk : rc::kMalformed;
}

ResultCode ArchiveSession::SelectArchive(std::uint16_t n) {
    const ResultCode r = Command(cmd::kArchivePointer);
    if (r != rc::kOk)
        return r;
    return SendValueEchoed(static_cast<std::uint8_t>(n));
}

ResultCode ArchiveSession::ReadHeader() {
    headerBlank = false;
    if (!image)
        return rc::kNoMemory;
    const ResultCode r = Command(cmd::kAttention);
    if (r != rc::kOk)
        return r;
    Command(cmd::kNextBlock);
    link->ExpectBytes(header::kBlockSize + 1);  // the block and its FF

    std::uint8_t* block = image->HeaderCopy();
    for (std::size_t k = 0; k < header::kBlockSize; ++k) {
        const std::uint16_t b = link->ReadByte();
        if (b == kNoByte)
            return rc::kTimeout;
        block[k] = static_cast<std::uint8_t>(b);
    }
    if (link->ReadByte() != kTerminator)
        return rc::kMalformed;
    headerBlank = std::all_of(block, block + header::kBlockSize,
                              [block](std::uint8_t b) { return b == block[0]; }) &&
                  (block[0] == 0xFF || block[0] == 0x00);
    if ((image->TypeWord() & 0xFF) != deviceType)
        return rc::kHeaderDeviceMismatch;
    if (image->StoredChecksum() != (image->ComputedChecksum() & 0xFFFF)) {
        return rc::kHeaderChecksum;
    }
    return image->DecodeHeader();
}

ResultCode ArchiveSession::Complete() {
    if (!image) {
        End();
        return rc::kNoMemory;
    }
    const std::uint32_t points = image->PointCount();
    for (std::uint32_t i = 1; i < points; ++i) {
        if (image->SampleHalfSeconds(i) <= image->SampleHalfSeconds(i - 1)) {
            End();
            return rc::kTimesNotIncreasing;
        }
    }
    // The image is whole and checked: it is complete whatever the logger says to the
    // goodbye, and a caller may keep it even when the exchanges below fail.
    image->ComputeIndexOffset();
    if (finalSumSilent && link->WaitQuiet(kQuietGapMs, kQuietLimitMs) == 0) {
        ClosePort();
        return rc::kNotQuiet;
    }
    Command(cmd::kComplete);
    return End();
}

ResultCode ArchiveSession::End() {
    if (link->WaitQuiet(500, 1000) == 0) {
        ClosePort();
        return rc::kNotQuiet;
    }
    const ResultCode r = Command(cmd::kEnd);
    ClosePort();
    return r;
}

}  // namespace vs
