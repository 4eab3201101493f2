// Command framing, as it looks on the line (bytes in hex, PC -> logger, then logger -> PC).
//
// A command is one ASCII capital letter. The logger accepts it with an acknowledgement whose
// form depends on the command:
//
//   A I J K L M Q   c        ->  (FF - c) FF
//   D               44       ->  00 FF
//   B F G H         c        ->  FF
//   C E             c        ->  nothing; E starts a 256-byte block, C a reading
//
// where c is the letter's byte: A (0x41) -> BE FF, J (0x4A) -> B5 FF, Q (0x51) -> AE FF.
//
// A logger that does not understand what it got sends the byte straight back followed by FF
// (result 8). Anything else is malformed (9); no first answer byte within 300 ms is 6; a
// missing second byte fails its comparison with FF and is 9.
//
// A value byte v that follows a command is answered in one of two ways:
//
//   acked    v  ->  FF        (a v that comes back with FF is 8; FF is checked first, so a
//                              value of FF coming back counts as accepted)
//   echoed   v  ->  v FF      (anything but v first is 1)
//
// Each exchange runs under a 300 ms read time-out and puts the caller's time-out back. The
// identification handshake sends D (0x44) and A (0x41) through SendAndCheck instead, under the
// time-out it has set itself, and expects the two-byte acknowledgement of any byte it sends.
#include "protocol/command_framing.h"

#include <array>

namespace vs {

namespace {

constexpr std::array<LoggerCommand, 14> kCommands{{
    {cmd::kIdentify, 'A', AckClass::kComplement},
    {cmd::kStartUpload, 'B', AckClass::kSingle},
    {cmd::kRequestReading, 'C', AckClass::kNone},
    {cmd::kAttention, 'D', AckClass::kZero},
    {cmd::kNextBlock, 'E', AckClass::kNone},
    {cmd::kStop, 'F', AckClass::kSingle},
    {cmd::kComplete, 'G', AckClass::kSingle},
    {cmd::kEnd, 'H', AckClass::kSingle},
    {cmd::kSetSpeed, 'I', AckClass::kComplement},
    {cmd::kSpeedMask, 'J', AckClass::kComplement},
    {cmd::kUnused, 'K', AckClass::kComplement},
    {cmd::kArchivePointer, 'L', AckClass::kComplement},
    {cmd::kLineTest, 'M', AckClass::kComplement},
    {cmd::kBlockChecksum, 'Q', AckClass::kComplement},
}};

// The logger returned our byte instead of acknowledging it: 8 when FF follows.
ResultCode EchoedBack(SerialLink& link) {
    return link.ReadByte() == kTerminator ? rc::kEchoedNotAcked : rc::kMalformed;
}

// The two-byte acknowledgement of c, `first` then FF, or c echoed with FF.
ResultCode ExpectAcknowledgement(SerialLink& link, std::uint8_t c, std::uint8_t first) {
    const std::uint16_t r = link.ReadByte();
    if (r == kNoByte)
        return rc::kTimeout;
    if (r == c)
        return EchoedBack(link);
    if (r != first)
        return rc::kMalformed;
    return ExpectTerminator(link);
}

// D is acknowledged with 00, the other commands of the two-byte kind with their complement.
std::uint8_t AcknowledgementOf(std::uint8_t c) {
    const LoggerCommand* command = FindCommand(c);
    const bool zero = command != nullptr && command->ack == AckClass::kZero;
    return zero ? std::uint8_t{0x00} : static_cast<std::uint8_t>(0xFF - c);
}

}  // namespace

ResultCode ExpectTerminator(SerialLink& link) {
    return link.ReadByte() == kTerminator ? rc::kOk : rc::kMalformed;
}

std::span<const LoggerCommand> CommandTable() {
    return kCommands;
}

const LoggerCommand* FindCommand(std::uint8_t byte) {
    for (const auto& command : kCommands) {
        if (command.byte == byte)
            return &command;
    }
    return nullptr;
}

ResultCode Command(SerialLink& link, std::uint8_t c) {
    TimeoutScope timeout(link, kExchangeTimeoutMs);
    link.WriteByte(c);  // sent whether or not the framing knows it
    const LoggerCommand* command = FindCommand(c);
    if (command != nullptr && command->ack == AckClass::kNone)
        return rc::kOk;
    if (command == nullptr)
        return rc::kUnknownCommand;

    if (command->ack != AckClass::kSingle)
        return ExpectAcknowledgement(link, c, AcknowledgementOf(c));
    const std::uint16_t r = link.ReadByte();
    if (r == kNoByte)
        return rc::kTimeout;
    if (r == c)
        return EchoedBack(link);
    return r == kTerminator ? rc::kOk : rc::kMalformed;
}

ResultCode SendAndCheck(SerialLink& link, std::uint8_t b) {
    link.WriteByte(b);
    return ExpectAcknowledgement(link, b, AcknowledgementOf(b));
}

ResultCode SendValueAcked(SerialLink& link, std::uint8_t v) {
    TimeoutScope timeout(link, kExchangeTimeoutMs);
    link.WriteByte(v);
    const std::uint16_t r = link.ReadByte();
    if (r == kTerminator)
        return rc::kOk;
    if (r == kNoByte)
        return rc::kTimeout;
    if (r == v)
        return EchoedBack(link);
    return rc::kMalformed;
}

ResultCode SendValueEchoed(SerialLink& link, std::uint8_t v) {
    TimeoutScope timeout(link, kExchangeTimeoutMs);
    link.WriteByte(v);
    const std::uint16_t r = link.ReadByte();
    if (r == kNoByte)
        return rc::kTimeout;
    if (r != v)
        return rc::kValueNotEchoed;
    return ExpectTerminator(link);
}

}  // namespace vs
