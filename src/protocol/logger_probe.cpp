// Identification handshake, as it looks on the line (bytes in hex, PC -> logger, then
// logger -> PC). The port runs at 1200 baud, 8N1, with a 300 ms read time-out; every attempt
// is preceded by waiting for 100 ms of silence (given up after 300 ms: 14).
//
// Loggers answer in one of two styles, and the probe tries both, in the order that worked
// last in this process (plain first at start-up):
//
// Plain wake-up. The logger either ignores D (0x44) or echoes every D while it wakes up:
//   D, then D again every 30 ms while 44 keeps coming back (at most 260 echoes; 256 or more
//   in a row means the line itself echoes: 14). With five or fewer echoes the PC tops the
//   burst up to 21 bytes D in all, without reading. It then waits for 50 ms of silence and
//   sends D twice more: a logger that is awake answers 00 to each (0); 44 to both is an
//   echoing line (8); nothing to the first is nobody there (4); a byte left over after the
//   first answer is 14.
// Plain identification:
//   A (0x41)  ->  n (4 to 50, else 9), then n bytes: [1] level, [3] device type. No terminator.
//
// Acknowledged wake-up. Every byte is acknowledged (see command_framing.cpp):
//   D (0x44) -> 00 FF   awake
//   D (0x44) -> 44 FF   still waking: send D again (at most 260 times; 256 or more: 14)
//   When the echoes stop without 00 FF, one more D; if that is not accepted either, the PC
//   holds a 3000 ms break, waits for 100 ms of silence and tries a last D: 00 FF is 0,
//   silence is 4 (the answer when nothing is attached at all), anything else its code.
// Acknowledged identification:
//   A (0x41)  ->  BE FF, n (0 to 255), n bytes: [0] level, [1] device type, [2] configuration
//           byte, ...; then FF (else 9).
//
// After either identification the line must fall silent for 100 ms (within 300 ms: 14).
#include "protocol/logger_probe.h"

#include <bit>

#include "protocol/command_framing.h"

namespace vs {

std::atomic<std::uint16_t> lastWakeVariant{0};

namespace {

constexpr std::uint32_t kByteGapMs = 30;
constexpr std::uint32_t kBreakMs = 3000;
constexpr std::uint16_t kMaxEchoes = 260;   // the echo loops stop here
constexpr std::uint16_t kEchoLimit = 256;   // i above this: the line echoes, not a logger
constexpr std::uint16_t kPlainBurst = 20;   // 44s to send after the echo loop, minus i
constexpr std::uint16_t kShortEchoRun = 5;  // at most this many echoes get the burst

bool HasChannelFlags(std::uint16_t deviceType) {
    return deviceType >= 6 && deviceType <= 10;
}

}  // namespace

LoggerProbe::LoggerProbe(PortFactory factory) {
    link = factory();
    if (!link)
        link = PortFactory()();
}

void LoggerProbe::SendCommandByte(std::uint8_t b) {
    link->WriteByte(b);
    link->Delay(kByteGapMs);
}

ResultCode LoggerProbe::SendAndCheck(std::uint8_t b) {
    return vs::SendAndCheck(*link, b);
}

ResultCode LoggerProbe::CloseWith(ResultCode code) {
    // A refused speed setting may already have closed the port.
    if (link->IsOpen())
        link->Close();
    return code;
}

ResultCode LoggerProbe::PlainWakeUp() {
    SendCommandByte(cmd::kAttention);
    std::uint16_t i = 1;
    for (;;) {
        SendCommandByte(cmd::kAttention);
        if (link->ReadByte() != cmd::kAttention)
            break;
        ++i;
        if (i > kMaxEchoes)
            break;
    }
    if (i > kEchoLimit)
        return rc::kNotQuiet;
    link->Delay(kByteGapMs);
    if (i <= kShortEchoRun) {
        for (std::uint16_t k = 0; k < kPlainBurst - i; ++k)
            SendCommandByte(cmd::kAttention);
    }
    if (link->WaitQuiet(50, kQuietLimitMs) == 0)
        return rc::kNotQuiet;

    SendCommandByte(cmd::kAttention);
    const std::uint16_t a = link->ReadByte();
    link->Delay(kByteGapMs);
    if (link->BytesAvailable() != 0)
        return rc::kNotQuiet;
    if (a == 0x00) {
        SendCommandByte(cmd::kAttention);
        return link->ReadByte() == 0x00 ? rc::kOk : rc::kMalformed;
    }
    if (a == cmd::kAttention) {
        SendCommandByte(cmd::kAttention);
        return link->ReadByte() == cmd::kAttention ? rc::kEchoedNotAcked : rc::kMalformed;
    }
    if (a == kNoByte)
        return rc::kNoIdentification;
    return rc::kMalformed;
}

ResultCode LoggerProbe::AckWakeUp() {
    SendAndCheck(cmd::kAttention);  // the first D (0x44) only rouses the logger
    std::uint16_t i = 1;
    for (;;) {
        const ResultCode r = SendAndCheck(cmd::kAttention);
        if (r == rc::kOk)
            return rc::kOk;
        if (r != rc::kEchoedNotAcked)
            break;
        ++i;
        if (i > kMaxEchoes)
            break;
    }
    if (i > kEchoLimit)
        return rc::kNotQuiet;

    if (SendAndCheck(cmd::kAttention) != rc::kOk) {
        link->SendBreak(kBreakMs);
        if (link->WaitQuiet(kQuietGapMs, kQuietLimitMs) == 0)
            return rc::kNotQuiet;
    }
    const ResultCode r = SendAndCheck(cmd::kAttention);
    if (r == rc::kTimeout)
        return rc::kNoIdentification;
    return r;
}

ResultCode LoggerProbe::Identify(std::uint16_t port, std::uint16_t* deviceType,
                                 std::uint16_t* level) {
    std::uint16_t channelCount = 0;
    std::uint16_t flag7 = 0;
    std::uint16_t flag6 = 0;
    return Identify(port, deviceType, level, &channelCount, &flag7, &flag6);
}

ResultCode LoggerProbe::Identify(std::uint16_t port, std::uint16_t* deviceType,
                                 std::uint16_t* level, std::uint16_t* channelCount,
                                 std::uint16_t* flag7, std::uint16_t* flag6) {
    std::uint16_t scratch[5] = {};
    const Identification out{deviceType ? deviceType : &scratch[0], level ? level : &scratch[1],
                             channelCount ? channelCount : &scratch[2], flag7 ? flag7 : &scratch[3],
                             flag6 ? flag6 : &scratch[4]};
    *out.deviceType = 0;
    *out.level = 0;
    *out.channelCount = 1;

    if (link->Open(port, 8192, 512) != kLinkOk)
        return rc::kPortFailed;
    if (link->SetSpeed(1200, 8, 0, 2) != kLinkOk)
        return CloseWith(rc::kPortFailed);
    link->SetTimeout(kExchangeTimeoutMs);
    triedAck = 0;
    triedPlain = 0;

    // The acknowledged style goes first only when it was the one that worked last. Any value
    // other than 1 counts as plain, so the order is always plain/ack or ack/plain/ack.
    const bool ackFirst = lastWakeVariant.load() == 1;
    ResultCode ackResult = rc::kNoIdentification;
    for (;;) {
        if (triedPlain != 0 && triedAck != 0)
            return CloseWith(ackResult);
        if (!ackFirst || triedAck != 0) {
            if (link->WaitQuiet(kQuietGapMs, kQuietLimitMs) == 0)
                return CloseWith(rc::kNotQuiet);
            triedPlain = 1;
            if (PlainWakeUp() == rc::kOk)
                return CloseWith(IdentifyPlain(out));
        }
        if (link->WaitQuiet(kQuietGapMs, kQuietLimitMs) == 0)
            return CloseWith(rc::kNotQuiet);
        triedAck = 1;
        ackResult = AckWakeUp();
        if (ackResult == rc::kOk)
            return CloseWith(IdentifyAcknowledged(out));
    }
}

// Hands the caller what the answer told, also when it broke off: the fields keep what had
// come by then.
void LoggerProbe::Report(const LoggerIdentity& identity, const Identification& out) {
    if (identity.level)
        *out.level = *identity.level;
    if (identity.deviceType)
        *out.deviceType = *identity.deviceType;
    if (!identity.configuration)
        return;
    // The configuration byte: bits 0-3 are the channels a type-8 logger has.
    const unsigned b = *identity.configuration;
    if (header::IsLoggerDeviceType(*out.deviceType))
        *out.channelCount = static_cast<std::uint16_t>(std::popcount(b & header::kChannelBits));
    if (HasChannelFlags(*out.deviceType)) {
        *out.flag6 = static_cast<std::uint16_t>((b >> 6) & 1);
        *out.flag7 = static_cast<std::uint16_t>((b >> 7) & 1);
    }
}

ResultCode LoggerProbe::IdentifyPlain(const Identification& out) {
    link->Delay(kByteGapMs);
    SendCommandByte(cmd::kIdentify);
    LoggerIdentity identity;
    const ResultCode r = ReadIdentificationAnswer(*link, AnswerStyle::kPlain, identity);
    Report(identity, out);
    if (r != rc::kOk)
        return r;
    if (link->WaitQuiet(kQuietGapMs, kQuietLimitMs) == 0)
        return rc::kNotQuiet;
    lastWakeVariant = 0;
    return rc::kOk;
}

ResultCode LoggerProbe::IdentifyAcknowledged(const Identification& out) {
    ResultCode r = SendAndCheck(cmd::kIdentify);
    if (r != rc::kOk)
        return r;
    LoggerIdentity identity;
    r = ReadIdentificationAnswer(*link, AnswerStyle::kAcknowledged, identity);
    Report(identity, out);
    if (r != rc::kOk)
        return r;
    if (link->ReadByte() != kTerminator)
        return rc::kMalformed;
    if (link->WaitQuiet(kQuietGapMs, kQuietLimitMs) == 0)
        return rc::kNotQuiet;
    lastWakeVariant = 1;
    return rc::kOk;
}

}  // namespace vs
