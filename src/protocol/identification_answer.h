// The logger's answer to A (0x41), read the same way by the probe and by every session. See
// identification_answer.cpp for the bytes on the wire.
#pragma once

#include <cstdint>
#include <optional>

#include "core/result_code.h"
#include "link/serial_link.h"

namespace vs {

// The two ways a logger answers; the acknowledged one is the only one the sessions speak.
enum class AnswerStyle : std::uint8_t { kPlain, kAcknowledged };

// What the answer told, each field set only when its byte arrived. A logger may send fewer
// bytes than a field needs, and a failed read keeps what had come by then.
struct LoggerIdentity {
    std::optional<std::uint8_t> level;
    std::optional<std::uint8_t> deviceType;
    std::optional<std::uint8_t> configuration;  // acknowledged style only
};

// Reads the count and the counted bytes that follow A (after its acknowledgement, in the
// acknowledged style), not the FF that closes an acknowledged answer. 0; 4 when the count or
// a byte does not come; 9 for a plain count outside 4 to 50.
ResultCode ReadIdentificationAnswer(SerialLink& link, AnswerStyle style, LoggerIdentity& out);

}  // namespace vs
