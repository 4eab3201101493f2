// Sending launch parameters to the logger and stopping it, as they look on the line (bytes
// in hex, PC -> logger, then logger -> PC). The retrieval does not use these; they complete
// the session's interface. The read time-out is 1000 ms between exchanges, 300 ms within.
//
// StartUpload, after up to 300 ms for 50 ms of silence (not checked):
//   D (0x44)  ->  00 FF
//   B (0x42)  ->  FF
//   3A (58)   ->  FF            the number of parameter bytes to come
// UploadNext, 58 times: header bytes 186 to 243 (start time to wrap count) in order:
//   v         ->  v FF
// Stop:
//   F (0x46)  ->  FF            then the port is closed
#include "protocol/archive_session.h"
#include "protocol/logger_vocabulary.h"

namespace vs {

namespace {

constexpr std::int32_t kUploadTimeoutMs = 1000;

}  // namespace

ResultCode ArchiveSession::StartUpload(std::int16_t leadSeconds) {
    if (!image)
        return rc::kNoMemory;
    remaining = total = kLaunchBytes;
    link->WaitQuiet(50, kQuietLimitMs);
    image->PrepareRelaunch(leadSeconds);
    link->SetTimeout(kUploadTimeoutMs);
    ResultCode r = Command(cmd::kAttention);
    if (r != rc::kOk)
        return r;
    r = Command(cmd::kStartUpload);
    if (r != rc::kOk)
        return r;
    return SendValueAcked(kLaunchBytes);
}

ResultCode ArchiveSession::UploadNext() {
    // Past the 58th byte there is nothing left to send, and the offset would leave the header.
    if (!image || remaining == 0 || remaining > kLaunchBytes)
        return rc::kNoMemory;
    const ResultCode r =
        SendValueEchoed(image->HeaderCopy()[header::kLaunchHeaderSize - remaining]);
    if (r != rc::kOk)
        return r;
    --remaining;
    return rc::kOk;
}

ResultCode ArchiveSession::Stop() {
    const ResultCode r = Command(cmd::kStop);
    if (r != rc::kOk)
        return r;
    return Disconnect();
}

}  // namespace vs
