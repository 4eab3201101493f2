/*
 * Plays the logger's side of the conversation, one received byte at a time. OnReceive keeps the
 * clock, applies the cable, idle and speed checks, then hands the byte to the plain, sleeping,
 * command or value handler. OnCommand leaves in expect_ what the next byte means, and OnValue uses
 * it up. Answers go through Send, which queues them at the speed and time then in force, so nowUs_
 * must be set first and baud_ changed only afterwards. The block transfer runs on selected_,
 * nextBlock_ and lastBlockSum_, which outlast a fall back to the base speed.
 */
#include "emulator/logger_model.h"

#include <cstdarg>
#include <cstdio>
#include <numeric>

#include "core/byte_order.h"
#include "emulator/deployment_cycle.h"
#include "emulator/logger_memory.h"
#include "emulator/recording.h"
#include "emulator/sample_curves.h"

namespace vs {
namespace {

using namespace logger_memory;

// The logger's own words: command bytes, acknowledgements, the terminator FF, speeds. The client's
// protocol folder has its own names for them; the emulator keeps these copies on purpose and
// includes nothing of the protocol, so that it stays an independent check of what the client sends
// and expects, not a mirror of it.
constexpr std::uint8_t kAttention = 0x44;
// Has a meaning only as the value after 0x4C; as a command it has no row in kAcks and is ignored.
constexpr std::uint8_t kReportArchive = 0x52;
constexpr std::uint32_t kBaseBaud = 1200;
// Where in a block the corrupt-once fault starts looking for a byte it can spoil.
constexpr std::size_t kCorruptFrom = 100;

// The index is the speed code and also the bit number in speedMask: code 3 is 38400 baud and is
// offered by bit 0x08.
constexpr std::uint32_t kSpeeds[] = {1200, 9600, 19200, 38400, 57600, 115200, 230400, 460800};

// The acknowledgement of each command byte the logger knows.
struct CommandAck {
    std::uint8_t command;
    // How many of `bytes` count. Zero marks a known command without an acknowledgement, such as
    // 0x45; an unknown command has no row at all.
    std::uint8_t length;
    std::uint8_t bytes[2];
};
constexpr CommandAck kAcks[] = {
    {0x41, 2, {0xBE, 0xFF}}, {0x42, 1, {0xFF}},       {0x43, 0, {}},
    {0x44, 2, {0x00, 0xFF}}, {0x45, 0, {}},           {0x46, 1, {0xFF}},
    {0x47, 1, {0xFF}},       {0x48, 1, {0xFF}},       {0x49, 2, {0xB6, 0xFF}},
    {0x4A, 2, {0xB5, 0xFF}}, {0x4B, 2, {0xB4, 0xFF}}, {0x4C, 2, {0xB3, 0xFF}},
    {0x4D, 2, {0xB2, 0xFF}}, {0x51, 2, {0xAE, 0xFF}},
};

const CommandAck* FindAck(std::uint8_t command) {
    for (const CommandAck& row : kAcks) {
        if (row.command == command) {
            return &row;
        }
    }
    return nullptr;
}

// One block cannot overflow the 16 bits: 256 bytes of FF add up to 65280.
std::uint16_t Sum16(std::span<const std::uint8_t> bytes) {
    return static_cast<std::uint16_t>(std::accumulate(bytes.begin(), bytes.end(), 0u));
}

}  // namespace

std::uint32_t LoggerModel::SpeedOfCode(std::uint8_t code) {
    return code < std::size(kSpeeds) ? kSpeeds[code] : kBaseBaud;
}

LoggerModel::LoggerModel(const EmulatorConfig& config)
    : LoggerModel(config, BuildLoggerArchives(config)) {}

LoggerModel::LoggerModel(const EmulatorConfig& config, LoggerArchives archives)
    : config_(config),
      archives_(std::move(archives)),
      queue_(config.pace, config.latencyUs),
      selected_(config.currentArchive % kArchiveCount) {
    asleepLeft_ = config_.asleep;
    // The count is of attention bytes: with asleep = 3, three of them get the sleeping answer and
    // the fourth is the first to get 00 FF.
    awake_ = asleepLeft_ == 0 && !config_.faults.neverWake;
    // Emptiness comes from the configuration, not from the images, so a caller that passes its own
    // archives must keep the two in step.
    for (int n = 0; n < kArchiveCount; ++n)
        empty_[n] = EmptySlotFill(config_, n).has_value();
    const int current = config_.currentArchive % kArchiveCount;
    // An empty slot's image is one repeated value and has no usable header, so the configured
    // deployment is built separately to identify the logger.
    configuredIdentity_ = BuildArchive(DeploymentPlan(config_, current));
    // A logger that has never been launched records nothing.
    recording_ = !empty_[current];
}

void LoggerModel::OnReceive(std::uint8_t byte, std::uint32_t baud, std::uint64_t nowUs) {
    nowUs_ = nowUs;
    // Comes before the cable check: a logger whose cable is pulled goes on recording.
    RecordByClock(nowUs);
    if (cablePulled_) {
        return;
    }
    const LoggerFaults& faults = config_.faults;
    // Compares the bytes heard before this one: with a limit of 10, ten bytes are handled and the
    // eleventh pulls the cable without being counted.
    if (faults.silentAfterReceived != 0 && counters_.bytesReceived >= faults.silentAfterReceived) {
        cablePulled_ = true;
        Trace("cable pulled after %llu bytes received",
              static_cast<unsigned long long>(counters_.bytesReceived));
        return;
    }
    ++counters_.bytesReceived;
    ++counters_.receivedAtBaud[baud];
    // Send sets this again, so `answers` counts received bytes that got an answer, however the
    // answer was put together.
    answered_ = false;

    // Idle time is noticed only when the next byte arrives. The fall back comes before the speed
    // comparison, so a byte still sent at the raised speed after the pause is then garbage, while
    // one at 1200 baud is heard as a command.
    if (config_.idleResetMs != 0 && lastHeardUs_ &&
        nowUs - *lastHeardUs_ > std::uint64_t{config_.idleResetMs} * 1000 &&
        (baud_ != kBaseBaud || expect_ != Expect::kCommand)) {
        FallBack("line idle");
    }
    lastHeardUs_ = nowUs;

    if (baud != baud_) {
        ++counters_.garbled;
        Trace("garbage: byte at %u baud, logger at %u", baud, baud_);
        FallBack("garbage");
        return;
    }
    // Tested before awake_ because OnPlain deals with its own sleeping state.
    if (config_.plain) {
        OnPlain(byte);
    } else if (!awake_) {
        OnAsleep(byte);
    } else if (expect_ == Expect::kCommand) {
        OnCommand(byte);
    } else {
        OnValue(byte);
    }
    if (answered_) {
        ++counters_.answers;
    }
}

void LoggerModel::OnBreak(bool on, std::uint64_t nowUs) {
    nowUs_ = nowUs;
    // Only the start of a break acts; its end changes nothing but the time.
    if (!on || cablePulled_) {
        return;
    }
    FallBack("break");
    if (!config_.faults.neverWake) {
        WakeUp();
    }
}

void LoggerModel::TakeReady(std::uint64_t nowUs, std::vector<PeerByte>& out) {
    queue_.TakeReady(nowUs, out);
}

std::optional<std::uint64_t> LoggerModel::NextReady() const {
    return queue_.NextReady();
}

void LoggerModel::WakeUp() {
    if (!awake_) {
        Trace("awake");
    }
    awake_ = true;
    asleepLeft_ = 0;
}

// Resets the speed and the awaited value only. The selected archive, the block position and the
// last sum stay, and bytes already queued keep the speed they were sent with.
void LoggerModel::FallBack(const char* why) {
    if (baud_ != kBaseBaud) {
        Trace("back to 1200 baud (%s)", why);
    }
    baud_ = kBaseBaud;
    expect_ = Expect::kCommand;
}

void LoggerModel::OnAsleep(std::uint8_t byte) {
    if (byte != kAttention) {
        return;
    }
    Send({kAttention, 0xFF});
    // With neverWake the count is left alone and the echo goes on for as long as attention bytes
    // come. The test for > 0 keeps the unsigned count from wrapping below zero.
    if (!config_.faults.neverWake && asleepLeft_ > 0 && --asleepLeft_ == 0) {
        WakeUp();
    }
}

void LoggerModel::OnPlain(std::uint8_t byte) {
    if (!awake_) {
        if (byte == kAttention) {
            if (config_.plainEchoes) {
                Send({kAttention});
            }
            if (!config_.faults.neverWake && asleepLeft_ > 0 && --asleepLeft_ == 0) {
                WakeUp();
            }
        }
        return;
    }
    if (byte == kAttention) {
        Send({0x00});
    } else if (byte == 0x41) {
        Record(config_.recordPerIdentification);
        // The leading 8 counts the bytes after it. Header byte 8 precedes the device type here,
        // whereas AppendIdentification puts it after.
        Send({8, 0x01, HeaderByte(5), HeaderByte(8), IdentifiedType(), HeaderByte(0), HeaderByte(1),
              HeaderByte(2), HeaderByte(3)});
    }
}

// Collects the acknowledgement and any data in one answer and sends it at the end, so a case that
// returns early leaves the command wholly unanswered.
void LoggerModel::OnCommand(std::uint8_t command) {
    const CommandAck* ack = FindAck(command);
    if (command == 0x46 && config_.faults.ignoreStop) {
        Trace("fault: stop 46 ignored");
        return;
    }
    if (ack == nullptr) {
        Trace("unknown command %02X ignored", command);
        return;
    }
    std::vector<std::uint8_t> answer(ack->bytes, ack->bytes + ack->length);
    std::uint64_t delayUs = 0;
    switch (command) {
        case 0x41:
            Record(config_.recordPerIdentification);
            AppendIdentification(answer);
            break;
        case 0x42:
            expect_ = Expect::kUploadCount;
            break;
        case 0x43: {
            // The reading is taken now: as far into the current deployment as the line has run.
            const DeploymentConfig& d = config_.archives[config_.currentArchive % kArchiveCount];
            // Whole seconds of line time: at 90500000 us the reading is that of startTime + 90.
            const auto reading =
                CurrentReading(d, d.startTime + static_cast<std::uint32_t>(nowUs_ / 1000000));
            answer.insert(answer.end(), reading.begin(), reading.end());
            answer.push_back(0xFF);
            delayUs = kReadingDelayUs;
            break;
        }
        case kAttention:
            // Rewinds the transfer, so the next 0x45 starts from the header block. The sum for
            // 0x51 is still that of the block sent last.
            nextBlock_ = 0;
            if (ffOnNextAttention_) {
                ffOnNextAttention_ = false;
                answer.push_back(0xFF);
                Trace("fault: FF after the speed negotiation");
            }
            break;
        case 0x45:
            // Past the end of the memory nothing is appended; the answer stays empty and Send
            // drops it, so the PC hears silence.
            AppendBlock(answer);
            break;
        case 0x49:
            expect_ = Expect::kSpeedCode;
            break;
        case 0x4A:
            switch (config_.faults.maskAck) {
                case MaskAcknowledgement::kNone:
                    Trace("fault: 4A not acknowledged");
                    return;
                case MaskAcknowledgement::kWrong:
                    Trace("fault: 4A wrongly acknowledged");
                    // Replaces the whole answer, so the speed mask is missing as well.
                    answer = {0xFF};
                    break;
                case MaskAcknowledgement::kNormal:
                    answer.push_back(config_.speedMask);
                    // With nothing to negotiate, the negotiation is over with the mask.
                    if (config_.faults.ffAfterNegotiation && (config_.speedMask & 0x1F) == 0) {
                        answer.push_back(0xFF);
                    }
                    break;
            }
            break;
        case 0x4C:
            expect_ = Expect::kArchivePointer;
            break;
        case 0x4D:
            expect_ = Expect::kLineTestValue;
            break;
        case 0x51:
            // Depends on the block position: after a 0x44 or a new archive selection has rewound
            // it, 0x51 is answered again until the last used block has gone out once more.
            if (config_.faults.noFinalSum && AllBlocksSent()) {
                Trace("fault: 51 after the last block left unanswered");
                return;
            }
            answer.push_back(static_cast<std::uint8_t>(lastBlockSum_ >> 8));
            answer.push_back(static_cast<std::uint8_t>(lastBlockSum_));
            answer.push_back(0xFF);
            break;
        case 0x48:
            if (config_.faults.noGoodbye && AllBlocksSent()) {
                Trace("fault: 48 after the archive's data left unanswered");
                // The goodbye is unheard but still ends the conversation, so the speed drops here
                // as it would after an answer.
                FallBack("end of conversation");
                return;
            }
            break;
        default:
            break;
    }
    // Must come before the fall back below: the acknowledgement of 0x46 or 0x48 still leaves at
    // the negotiated speed.
    Send(std::move(answer), delayUs);
    if (command == 0x46 && recording_) {
        recording_ = false;
        Trace("recording stopped");
    }
    if (command == 0x46 || command == 0x48) {
        // The conversation is over; the next one starts at the base speed.
        FallBack("end of conversation");
    }
}

void LoggerModel::OnValue(std::uint8_t value) {
    const Expect was = expect_;
    // A value is awaited once. A rejected one therefore leaves the logger ready for a command, and
    // the upload cases must set expect_ again to hear more.
    expect_ = Expect::kCommand;
    switch (was) {
        case Expect::kSpeedCode:
            // The range test comes first and keeps the shift within the table. A mask of 0x0B
            // allows codes 0, 1 and 3; another code gets no answer and leaves the speed as it was.
            if (value >= std::size(kSpeeds) || !(config_.speedMask & (1u << value))) {
                Trace("speed code %02X not offered", value);
                return;
            }
            // Queued before baud_ changes, so the PC gets the confirmation at the old speed and
            // switches after it.
            Send({value, 0xFF});
            if (SpeedOfCode(value) != baud_) {
                Trace("speed %u baud", SpeedOfCode(value));
            }
            baud_ = SpeedOfCode(value);
            // Code 0 stays at 1200 baud, and the extra FF then waits for the next 0x44. Choosing
            // another code clears a pending one.
            ffOnNextAttention_ = config_.faults.ffAfterNegotiation && value == 0;
            return;
        case Expect::kLineTestValue: {
            std::uint8_t echo = value;
            if (config_.faults.wrongEchoBaud == baud_ && value == config_.faults.wrongEchoValue) {
                echo = static_cast<std::uint8_t>(value - 1);
                Trace("fault: line test %02X answered %02X", value, echo);
            }
            std::vector<std::uint8_t> answer = {echo, 0xFF};
            // FF is the last value of the line test: the negotiation is over.
            if (config_.faults.ffAfterNegotiation && value == 0xFF) {
                answer.push_back(0xFF);
                Trace("fault: FF after the speed negotiation");
            }
            Send(std::move(answer));
            return;
        }
        case Expect::kArchivePointer:
            if (value == kReportArchive) {
                Send({kReportArchive, 0xFF, config_.currentArchive, 0xFF});
            } else if (value < kArchiveCount) {
                selected_ = value;
                // Selecting an archive, even the same one again, starts it over from the header
                // block.
                nextBlock_ = 0;
                Send({value, 0xFF});
            } else {
                Trace("archive %02X does not exist", value);
            }
            return;
        case Expect::kUploadCount:
            uploaded_.clear();
            uploadLeft_ = value;
            // A count of zero is acknowledged and ends the upload at once, with the previous
            // parameters already cleared.
            expect_ = value ? Expect::kUploadValue : Expect::kCommand;
            Send({0xFF});
            return;
        case Expect::kUploadValue:
            uploaded_.push_back(value);
            // With a count of 2, the first value leaves 1 and asks for another; the second leaves
            // 0, and the next byte is a command again.
            if (--uploadLeft_ != 0) {
                expect_ = Expect::kUploadValue;
            }
            Send({value, 0xFF}, config_.uploadEchoUs);
            // Uploads of another length are echoed and kept but launch nothing. The launch follows
            // Send, so the last echo is queued before the deployment changes.
            if (uploadLeft_ == 0 && uploaded_.size() == kLaunchParameterCount) {
                StartLaunchedDeployment(std::span<const std::uint8_t, kLaunchParameterCount>(
                    uploaded_.data(), kLaunchParameterCount));
            }
            return;
        // OnReceive gives command bytes to OnCommand, so this case only completes the switch.
        case Expect::kCommand:
            return;
    }
}

void LoggerModel::AppendIdentification(std::vector<std::uint8_t>& answer) const {
    const std::uint8_t fields[] = {HeaderByte(5), IdentifiedType(), HeaderByte(8), HeaderByte(0),
                                   HeaderByte(1), HeaderByte(2),    HeaderByte(3)};
    answer.push_back(static_cast<std::uint8_t>(std::size(fields)));
    answer.insert(answer.end(), std::begin(fields), std::end(fields));
    answer.push_back(0xFF);
}

const BuiltArchive& LoggerModel::IdentityArchive() const {
    const int current = config_.currentArchive % kArchiveCount;
    return empty_[current] ? configuredIdentity_ : archives_[current];
}

const BuiltArchive& LoggerModel::ServedArchive() const {
    const auto& duplicate = config_.faults.duplicateArchive;
    // With the pair (3, 1), selecting archive 3 serves the memory of archive 1, while selected_,
    // and with it the trace and the block callback, still says 3. A second number out of range
    // turns the fault off.
    if (duplicate && duplicate->first == selected_ && duplicate->second < kArchiveCount)
        return archives_[duplicate->second];
    return archives_[selected_];
}

std::uint8_t LoggerModel::HeaderByte(std::size_t offset) const {
    // Reads the stored image, so the header faults that AppendBlock puts into its copy do not show
    // in an identification.
    const auto& memory = IdentityArchive().memory;
    return offset < memory.size() ? memory[offset] : 0;
}

std::uint8_t LoggerModel::IdentifiedType() const {
    return config_.faults.identDeviceType ? config_.faults.identDeviceType
                                          : HeaderByte(kDeviceTypeOffset);
}

bool LoggerModel::AllBlocksSent() const {
    // For a usedLength of 600, two blocks cover 512 bytes and are not enough; the third makes 768
    // and completes the archive.
    return std::size_t{nextBlock_} * kBlockSize >= ServedArchive().usedLength;
}

void LoggerModel::AppendBlock(std::vector<std::uint8_t>& answer) {
    const BuiltArchive& archive = ServedArchive();
    const std::size_t offset = std::size_t{nextBlock_} * kBlockSize;
    if (offset + kBlockSize > archive.memory.size()) {
        Trace("archive %d: no block at offset %zu", selected_, offset);
        return;
    }
    // A copy, so that the faults below spoil what is sent and leave the archive itself intact.
    std::vector<std::uint8_t> block(archive.memory.begin() + offset,
                                    archive.memory.begin() + offset + kBlockSize);
    if (&archive != &archives_[selected_] && nextBlock_ == 0) {
        Trace("fault: archive %d answered with another archive's memory", selected_);
    }
    if (nextBlock_ == 0) {
        // Header faults are the logger's own: its block sum covers what it sends.
        const LoggerFaults& faults = config_.faults;
        if (faults.headerDeviceType) {
            block[kDeviceTypeOffset] = faults.headerDeviceType;
            Trace("fault: header device type %u", faults.headerDeviceType);
        }
        if (faults.wrongHeaderChecksum & (1u << selected_)) {
            WriteU16BE(block.data() + kChecksumOffset,
                       ReadU16BE(block.data() + kChecksumOffset) + 1u);
            Trace("fault: archive %d header checksum off by one", selected_);
        }
        lastBlockSum_ = Sum16(block);
    } else {
        // A byte spoilt on the line: the logger's sum is that of its memory.
        lastBlockSum_ = Sum16(block);
        CorruptOnce(block);
    }
    answer.insert(answer.end(), block.begin(), block.end());
    answer.push_back(0xFF);
    // Called before the increment, so it gets the number of this block, and before OnCommand
    // queues the bytes.
    if (blockSent_)
        blockSent_(selected_, nextBlock_);
    ++nextBlock_;
}

void LoggerModel::CorruptOnce(std::vector<std::uint8_t>& block) {
    const LoggerFaults& faults = config_.faults;
    // Strikes once in the model's lifetime, so a PC that notices the wrong sum and reads the block
    // again gets it intact. The header block does not pass through here.
    if (corrupted_ || !faults.corruptBlock || *faults.corruptBlock != nextBlock_ ||
        (faults.corruptArchive && *faults.corruptArchive != selected_)) {
        return;
    }
    // A zero would read as the end marker, so neither spoil one nor make one.
    for (std::size_t k = 0; k < kBlockSize; ++k) {
        // Runs from byte 100 to 255 and then from 0 to 99. If the whole block is zero, nothing is
        // spoilt and the fault stays pending.
        std::uint8_t& b = block[(kCorruptFrom + k) % kBlockSize];
        if (b != 0) {
            // Flips the lowest bit, 0x41 becoming 0x40; 1 would become 0 that way, so it turns
            // into 3.
            b = b == 1 ? 3 : static_cast<std::uint8_t>(b ^ 1);
            corrupted_ = true;
            Trace("fault: archive %d block %u byte %zu corrupted", selected_, nextBlock_,
                  (kCorruptFrom + k) % kBlockSize);
            return;
        }
    }
}

void LoggerModel::Send(std::vector<std::uint8_t> bytes, std::uint64_t delayUs) {
    if (cablePulled_ || bytes.empty()) {
        return;
    }
    const std::uint64_t limit = config_.faults.silentAfterSent;
    // Cuts the answer at the limit: with 95 bytes sent and a limit of 100, a 9-byte answer loses
    // its last 4. The subtraction cannot go below zero, because reaching the limit pulls the cable
    // and later calls return at the top.
    if (limit != 0 && counters_.bytesSent + bytes.size() >= limit) {
        bytes.resize(static_cast<std::size_t>(limit - counters_.bytesSent));
        cablePulled_ = true;
        Trace("cable pulled after %llu bytes sent", static_cast<unsigned long long>(limit));
    }
    if (bytes.empty()) {
        return;
    }
    queue_.Send(bytes, baud_, nowUs_ + delayUs);
    counters_.bytesSent += bytes.size();
    counters_.sentAtBaud[baud_] += bytes.size();
    answered_ = true;
}

void LoggerModel::Trace(const char* format, ...) const {
    if (!trace_) {
        return;
    }
    char line[160];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // The text lives in this stack buffer, cut to 159 characters, so a receiver that keeps it must
    // copy it.
    trace_(line);
}

}  // namespace vs
