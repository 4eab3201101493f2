// The answer to A (0x41), as it looks on the line (logger -> PC, bytes in hex). Each byte
// must come within the read time-out in force; a missing count or byte is 4.
//
// Plain style, no acknowledgement first and no terminator:
//   n (4 to 50, else 9), then n bytes: [1] level, [3] device type, the others unused
// Acknowledged style, after BE FF:
//   n (0 to 255), then n bytes: [0] level, [1] device type, [2] configuration byte, the
//   others unused; then FF, which the caller reads when it is ready for it
#include "protocol/identification_answer.h"

namespace vs {

namespace {

constexpr std::uint16_t kPlainCountMin = 4;
constexpr std::uint16_t kPlainCountMax = 50;

struct AnswerPositions {
    int level;
    int deviceType;
    int configuration;  // -1: the style has none
};

constexpr AnswerPositions kPlainPositions{1, 3, -1};
constexpr AnswerPositions kAcknowledgedPositions{0, 1, 2};

}  // namespace

ResultCode ReadIdentificationAnswer(SerialLink& link, AnswerStyle style, LoggerIdentity& out) {
    const bool plain = style == AnswerStyle::kPlain;
    const AnswerPositions& at = plain ? kPlainPositions : kAcknowledgedPositions;
    const std::uint16_t n = link.ReadByte();
    if (n == kNoByte)
        return rc::kNoIdentification;
    if (plain && (n < kPlainCountMin || n > kPlainCountMax))
        return rc::kMalformed;
    for (int k = 0; k < n; ++k) {
        const std::uint16_t b = link.ReadByte();
        if (b == kNoByte)
            return rc::kNoIdentification;
        const auto byte = static_cast<std::uint8_t>(b);
        if (k == at.level)
            out.level = byte;
        if (k == at.deviceType)
            out.deviceType = byte;
        if (k == at.configuration)
            out.configuration = byte;
    }
    return rc::kOk;
}

}  // namespace vs
