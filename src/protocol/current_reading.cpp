// Polling the logger's current reading, as it looks on the line (bytes in hex, PC -> logger,
// then logger -> PC). The retrieval does not use it. Nothing here waits: the read time-out
// is 0, and each call only collects what has already arrived.
//
//   C (0x43)  ->  (some time later) five reading bytes, each nonzero, then FF
//
// A call that finds nothing waiting sends C (0x43) and reports 6; the next call picks up the
// answer (at most 11 bytes may be waiting, the last six being the reading and its FF) and
// sends C (0x43) again for the reading after it. More than 20 bytes waiting, or more than 11 read,
// is a line that is not ours to read: 14.
#include <algorithm>

#include "protocol/archive_session.h"
#include "protocol/logger_vocabulary.h"

namespace vs {

namespace {

constexpr std::uint32_t kMaxWaiting = 20;
constexpr std::uint32_t kMaxAnswer = 11;
constexpr std::size_t kReadingBytes = 5;

}  // namespace

ResultCode ArchiveSession::PollReading(std::array<std::uint8_t, 5>& out) {
    out.fill(0);
    link->SetTimeout(0);
    const std::uint32_t waiting = link->BytesAvailable();
    if (waiting > kMaxWaiting)
        return rc::kNotQuiet;
    if (waiting == 0) {
        const ResultCode r = Command(cmd::kRequestReading);
        if (r != rc::kOk)
            return r;
        return rc::kTimeout;
    }

    // Keep the last six bytes read: the reading and its terminator.
    std::array<std::uint8_t, kReadingBytes + 1> last{};
    std::uint32_t count = 0;
    while (count <= kMaxWaiting && link->BytesAvailable() > 0) {
        const std::uint16_t b = link->ReadByte();
        if (b == kNoByte)
            break;
        std::rotate(last.begin(), last.begin() + 1, last.end());
        last.back() = static_cast<std::uint8_t>(b);
        ++count;
    }
    if (count > kMaxAnswer)
        return rc::kNotQuiet;
    if (count < last.size() || last.back() != kTerminator)
        return rc::kMalformed;
    if (std::find(last.begin(), last.begin() + kReadingBytes, 0) != last.begin() + kReadingBytes) {
        return rc::kMalformed;
    }
    std::copy(last.begin(), last.begin() + kReadingBytes, out.begin());
    return Command(cmd::kRequestReading);
}

}  // namespace vs
