// Command framing of the acknowledged protocol: how one command byte or one value byte is
// sent and how the logger's answer decides whether it was accepted. See command_framing.cpp
// for the bytes on the wire.
#pragma once

#include <cstdint>
#include <span>

#include "core/result_code.h"
#include "link/serial_link.h"
#include "protocol/logger_vocabulary.h"

namespace vs {

// How the logger acknowledges an accepted command byte c.
enum class AckClass : std::uint8_t {
    kNone,        // nothing comes back: C (0x43), E (0x45)
    kComplement,  // FF - c, then FF
    kZero,        // 00, then FF: D (0x44)
    kSingle,      // FF alone
};

struct LoggerCommand {
    std::uint8_t byte;
    char letter;
    AckClass ack;
};

// Every command byte the framing knows; any other byte is sent but answered with 19.
std::span<const LoggerCommand> CommandTable();
const LoggerCommand* FindCommand(std::uint8_t byte);

// Each exchange writes exactly one byte, reads one or two, sets a 300 ms time-out for itself
// and restores the link's previous time-out on every way out. None of them retries or waits
// for a quiet line, and none closes the link.
ResultCode Command(SerialLink& link, std::uint8_t c);          // 0, 6, 8, 9 or 19
ResultCode SendValueAcked(SerialLink& link, std::uint8_t v);   // 0, 6, 8 or 9
ResultCode SendValueEchoed(SerialLink& link, std::uint8_t v);  // 0, 1, 6 or 9

// The two-byte acknowledgement of any byte b, as the identification handshake checks it
// before it knows what it is talking to: 00 FF for D, (FF - b) FF for every other byte. It
// sets no time-out of its own: 0, 6, 8 or 9.
ResultCode SendAndCheck(SerialLink& link, std::uint8_t b);

// The FF that closes an answer or a block: 0 when it comes, 9 for anything else or nothing.
ResultCode ExpectTerminator(SerialLink& link);

// Saves the link's time-out, sets another for the scope's lifetime and puts the saved value
// back when the scope ends.
class TimeoutScope {
public:
    TimeoutScope(SerialLink& link, std::int32_t ms) : link_(link), saved_(link.GetTimeout()) {
        link_.SetTimeout(ms);
    }
    ~TimeoutScope() { link_.SetTimeout(saved_); }
    TimeoutScope(const TimeoutScope&) = delete;
    TimeoutScope& operator=(const TimeoutScope&) = delete;

private:
    SerialLink& link_;
    std::int32_t saved_;
};

}  // namespace vs
