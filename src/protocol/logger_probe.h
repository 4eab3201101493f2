// Finds out whether a logger of the supported kind is attached to a port: open at 1200 baud,
// wake it by one of its two answering styles, ask for its identification, close again.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "core/result_code.h"
#include "link/port_factory.h"
#include "protocol/identification_answer.h"

namespace vs {

// Which wake-up style identified a logger last in this process: 0 plain, 1 acknowledged.
// It only decides which style the next Identify tries first; it is never saved.
extern std::atomic<std::uint16_t> lastWakeVariant;

class LoggerProbe {
public:
    explicit LoggerProbe(PortFactory factory = {});
    virtual ~LoggerProbe() = default;
    LoggerProbe(const LoggerProbe&) = delete;
    LoggerProbe& operator=(const LoggerProbe&) = delete;

    // Opens `port`, wakes and identifies the logger and closes the port again on every path
    // after a successful open. Sets deviceType = 0, level = 0, channelCount = 1 first; the
    // fields keep what they held when a failure happened. A null pointer is allowed and
    // means the caller does not want that field.
    virtual ResultCode Identify(std::uint16_t port, std::uint16_t* deviceType, std::uint16_t* level,
                                std::uint16_t* channelCount, std::uint16_t* flag7,
                                std::uint16_t* flag6);
    virtual ResultCode Identify(std::uint16_t port, std::uint16_t* deviceType,
                                std::uint16_t* level);

    // The acknowledged exchange of one byte: 0, 6, 8 or 9.
    virtual ResultCode SendAndCheck(std::uint8_t b);
    // One byte and the logger's 30 ms pause, nothing read.
    virtual void SendCommandByte(std::uint8_t b);
    // Closes the port (if it is still open) and returns `code` unchanged.
    virtual ResultCode CloseWith(ResultCode code);
    virtual ResultCode PlainWakeUp();
    virtual ResultCode AckWakeUp();

    // The port this probe talks through, for inspection.
    PortLink& Link() { return *link; }

private:
    struct Identification {
        std::uint16_t* deviceType;
        std::uint16_t* level;
        std::uint16_t* channelCount;
        std::uint16_t* flag7;
        std::uint16_t* flag6;
    };
    static void Report(const LoggerIdentity& identity, const Identification& out);
    ResultCode IdentifyPlain(const Identification& out);
    ResultCode IdentifyAcknowledged(const Identification& out);

    std::unique_ptr<PortLink> link;
    std::uint16_t triedAck = 0;
    std::uint16_t triedPlain = 0;
};

}  // namespace vs
