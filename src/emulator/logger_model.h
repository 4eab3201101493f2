// A TOVIK R41 as the far end of a serial line: it hears the PC's bytes one at a time and
// answers them as the logger does. Commands by letter and byte, all other bytes in hexadecimal;
// "D (0x44) -> 00 FF" means the PC sends D and the logger answers 00 FF.
//
// Waking. A logger that has just been disturbed is asleep. The acknowledged logger answers each
// attention byte D (0x44) with 44 FF (an echo) while it wakes and with 00 FF once it is awake;
// other bytes go unheard while it sleeps. The plain logger answers D (0x44) with nothing, or with
// 44, while it wakes, and with a lone 00 once awake; it knows only D (0x44) and the plain
// identification A (0x41) -> n (8), then n bytes with the level at index 1 and the device type at
// index 3, and no terminator. A break wakes either at once.
//
// Commands of the awake acknowledged logger. The acknowledgement is the complement of the command
// byte and FF, 00 FF for D (0x44), a lone FF for B (0x42), F (0x46), G (0x47) and H (0x48), none
// for C (0x43) and E (0x45):
//   A (0x41) -> BE FF, n (7), level, device type, configuration byte, serial (4), FF
//   B (0x42) -> FF; count -> FF; then each of count values v -> v FF      (parameter upload;
//         58 values start the next deployment, see deployment_cycle.h)
//   C (0x43) -> a little later, five nonzero reading bytes (channels 0-3, battery), FF
//   D (0x44) -> 00 FF; the next E (0x45) sends the header block again
//   E (0x45) -> the next 256 bytes of the selected archive's memory, FF; header block first
//   F (0x46), H (0x48) -> FF, and the logger drops back to 1200 baud for the next
//         conversation; F (0x46) also stops the recording (with --ignore-stop: F gets no
//         answer and changes nothing)
//   G (0x47) -> FF
//   I (0x49) -> B6 FF; speed code c -> c FF, then the logger listens and talks at that speed
//   J (0x4A) -> B5 FF, speed mask, and nothing more
//   K (0x4B) -> B4 FF
//   L (0x4C) -> B3 FF; R (0x52) -> 52 FF, current archive, FF; or n (0-7) -> n FF, selecting
//         archive n
//   M (0x4D) -> B2 FF; value v -> v FF                                    (line test)
//   Q (0x51) -> AE FF, sum high, sum low, FF: the sum of the 256 bytes of the block sent last
//         (with --no-final-sum: nothing at all once the archive's last block has gone out)
// Bytes that are neither commands nor expected values go unanswered.
//
// Memory. Each archive slot holds a deployment, or nothing (a new logger's slots: all FF, or
// all 00). The logger's identity (serial, level, device type, configuration) is its current
// deployment's header, or the configured one while the current slot is empty. While it is
// recording, the current deployment gains samples (recording.h) as the line's clock runs and
// at each identification, as configured.
//
// Line speed. Every conversation starts at 1200 baud. A byte that arrives while the PC's line
// runs at another speed than the logger's is garbage to the logger's receiver: the logger
// drops back to 1200 baud and forgets the exchange it was in. So does a logger that has been
// left at a raised speed without a word for idleResetMs. Each byte it sends carries the speed
// it went at.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "emulator/answer_queue.h"
#include "emulator/deployment_cycle.h"
#include "emulator/emulator_config.h"
#include "emulator/emulator_counters.h"
#include "emulator/logger_archives.h"
#include "link/line_peer.h"

namespace vs {

class LoggerModel : public LinePeer {
public:
    explicit LoggerModel(const EmulatorConfig& config);
    // A logger whose memory holds the given images instead of the configured deployments.
    LoggerModel(const EmulatorConfig& config, LoggerArchives archives);

    void OnReceive(std::uint8_t byte, std::uint32_t baud, std::uint64_t nowUs) override;
    void OnBreak(bool on, std::uint64_t nowUs) override;
    void TakeReady(std::uint64_t nowUs, std::vector<PeerByte>& out) override;
    std::optional<std::uint64_t> NextReady() const override;

    const EmulatorConfig& Config() const { return config_; }
    const LoggerArchives& Archives() const { return archives_; }
    const BuiltArchive& Archive(int number) const { return archives_.at(number); }
    const EmulatorCounters& Counters() const { return counters_; }
    std::uint32_t Baud() const { return baud_; }
    bool Awake() const { return awake_; }
    int SelectedArchive() const { return selected_; }
    bool CablePulled() const { return cablePulled_; }
    // The launch parameters of the last upload, B (0x42).
    const std::vector<std::uint8_t>& UploadedParameters() const { return uploaded_; }
    // False once a stop, F (0x46), has ended the recording, until a launch starts the next one.
    bool Recording() const { return recording_; }
    std::uint8_t CurrentArchive() const { return config_.currentArchive; }
    // Whether archive `number` holds no deployment.
    bool EmptySlot(int number) const { return empty_.at(number); }

    // Someone else relaunches the logger, as a launch upload from another PC would: the
    // current deployment ends and the next begins in the next archive slot with the same
    // launch parameters, starting after the last sample.
    void RelaunchElsewhere();

    // Receives a line of text for each event worth tracing (speed changes, faults, garbage).
    void SetTrace(std::function<void(std::string_view)> trace) { trace_ = std::move(trace); }
    // Hears of every block the logger puts on the line: the archive and the block number
    // (memory offset / 256; 0 is the header block).
    void SetBlockSent(std::function<void(int archive, std::uint32_t block)> sent) {
        blockSent_ = std::move(sent);
    }

    // Line speed of a speed code; 1200 for codes outside the table.
    static std::uint32_t SpeedOfCode(std::uint8_t code);

private:
    // What the logger makes of the next byte it hears.
    enum class Expect {
        kCommand,
        kSpeedCode,
        kLineTestValue,
        kArchivePointer,
        kUploadCount,
        kUploadValue
    };

    void OnAsleep(std::uint8_t byte);
    void OnPlain(std::uint8_t byte);
    void OnCommand(std::uint8_t command);
    void OnValue(std::uint8_t value);
    void AppendIdentification(std::vector<std::uint8_t>& answer) const;
    std::uint8_t HeaderByte(std::size_t offset) const;
    std::uint8_t IdentifiedType() const;
    void AppendBlock(std::vector<std::uint8_t>& answer);
    // The blocks sent since the header hold the whole archive (up to its used length).
    bool AllBlocksSent() const;
    void CorruptOnce(std::vector<std::uint8_t>& block);
    void WakeUp();
    void FallBack(const char* why);
    // The answer leaves `delayUs` after the byte that asked for it arrived.
    void Send(std::vector<std::uint8_t> bytes, std::uint64_t delayUs = 0);
    // A complete launch upload: the next deployment begins (deployment_cycle.cpp).
    void StartLaunchedDeployment(std::span<const std::uint8_t, kLaunchParameterCount> parameters);
    // The current deployment records `count` samples more, if it is recording.
    void Record(std::uint32_t count);
    // The samples due by the line's clock.
    void RecordByClock(std::uint64_t nowUs);
    // What identifies the logger and what a launch keeps: the current deployment's memory,
    // or the configured one while the current slot is empty.
    const BuiltArchive& IdentityArchive() const;
    // The memory the logger sends for the selected archive.
    const BuiltArchive& ServedArchive() const;
    void Trace(const char* format, ...) const __attribute__((format(printf, 2, 3)));

    EmulatorConfig config_;
    LoggerArchives archives_;
    std::array<bool, kArchiveCount> empty_{};
    BuiltArchive configuredIdentity_;
    std::uint64_t clockSamples_ = 0;  // samples the line's clock has called for so far
    AnswerQueue queue_;
    EmulatorCounters counters_;
    std::function<void(std::string_view)> trace_;
    std::function<void(int, std::uint32_t)> blockSent_;

    std::uint64_t nowUs_ = 0;
    std::optional<std::uint64_t> lastHeardUs_;
    bool awake_ = false;
    std::uint32_t asleepLeft_ = 0;
    std::uint32_t baud_ = 1200;
    Expect expect_ = Expect::kCommand;
    int selected_ = 0;
    std::uint32_t nextBlock_ = 0;  // 0: the header block
    std::uint16_t lastBlockSum_ = 0;
    std::uint32_t uploadLeft_ = 0;
    std::vector<std::uint8_t> uploaded_;
    bool recording_ = true;
    bool answered_ = false;
    bool cablePulled_ = false;
    bool corrupted_ = false;
    bool ffOnNextAttention_ = false;
};

}  // namespace vs
