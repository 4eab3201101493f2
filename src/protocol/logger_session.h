// One conversation with the logger over its own port: open, wake, identify, do one job,
// close. The base keeps what every session has and answers the progress questions; the
// concrete session (ArchiveSession) does the talking.
#pragma once

#include <cstdint>
#include <memory>

#include "core/result_code.h"
#include "image/logger_image.h"

namespace vs {

class LoggerSession {
public:
    LoggerSession() = default;
    virtual ~LoggerSession() = default;
    LoggerSession(const LoggerSession&) = delete;
    LoggerSession& operator=(const LoggerSession&) = delete;

    // Hands the image to the caller; the session holds none afterwards.
    virtual std::unique_ptr<LoggerImage> TakeImage() = 0;
    // Takes ownership of `image` (releasing any image held) and reloads the identification
    // values from its header.
    virtual ResultCode AttachImage(std::unique_ptr<LoggerImage> image) = 0;
    virtual ResultCode StartUpload(std::int16_t leadSeconds) = 0;
    virtual ResultCode UploadNext() = 0;
    virtual ResultCode Stop() = 0;
    virtual ResultCode Prepare() = 0;
    virtual ResultCode ReadNext() = 0;
    virtual ResultCode ReadNextPlain() = 0;
    virtual ResultCode Complete() = 0;
    virtual ResultCode SetPort(std::uint16_t n) {
        port = n;
        return rc::kOk;
    }
    virtual std::uint16_t GetPort() const { return port; }
    virtual ResultCode Connect() = 0;
    virtual ResultCode Disconnect() = 0;
    virtual ResultCode End() = 0;
    virtual ResultCode ReadHeader() = 0;
    // Share of the current transfer received, 0 to 100; 100 when there is no transfer.
    virtual double PercentDone() const;
    virtual std::uint32_t Remaining() const { return remaining; }
    virtual std::uint32_t Total() const { return total; }
    virtual std::uint32_t BytesToRead() const { return total; }
    virtual std::uint16_t DeviceType() const { return deviceType; }
    virtual std::uint16_t Level() const { return level; }

protected:
    std::uint16_t port = 0;
    std::uint16_t level = 0;       // identification byte before the device type
    std::uint16_t deviceType = 0;  // 8 for the supported logger
    std::uint32_t remaining = 0;   // bytes of the current transfer still to receive
    std::uint32_t total = 0;       // bytes of the current transfer in all
};

}  // namespace vs
