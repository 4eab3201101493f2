// What the emulated logger is: its memory, its eight archived deployments, how it wakes and
// how fast it answers, and which faults it injects. Everything has a sensible default, so
// EmulatorConfig{} is a healthy 16 KB logger holding eight archives of differing lengths,
// one of them wrapped.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace vs {

inline constexpr int kArchiveCount = 8;

// What a logger channel measures, for generating its sample bytes.
enum class CurveKind : std::uint8_t {
    kTemperature,      // thermistor on a 10 kOhm divider, daily cycle
    kFineTemperature,  // the added-resolution byte of the preceding temperature channel
    kHumidity,         // capacitive RH sensor, anti-correlated with the temperature
    kBattery,          // on-board battery, falling slowly
};

// One archived deployment.
struct DeploymentConfig {
    std::uint16_t deployment = 1;
    std::uint32_t startTime = 573177600;  // seconds from 1980-01-01 (here 1998-03-01 00:00)
    std::uint16_t interval = 1200;        // half-seconds between samples
    std::uint8_t channelEnable = 0x07;    // channels that record (bits 0-3)
    int preset = 4;                       // preset channel layout
    std::array<CurveKind, 4> curves = {CurveKind::kTemperature, CurveKind::kFineTemperature,
                                       CurveKind::kHumidity, CurveKind::kTemperature};
    // Unwrapped: samples recorded (limited to what the memory holds). Wrapped: ignored, the
    // ring is full.
    std::uint32_t sampleCount = 100;
    bool wrapped = false;
    std::uint16_t wrapCount = 2;       // wrapped only
    std::uint32_t wrapMarkerSlot = 0;  // wrapped: sample slot of the ring holding the marker
    double meanTemperature = 14.0;     // degrees C
    double dailySwing = 2.0;           // half the day's range, degrees C
    std::string description = "Lake Temp 1998";
};

enum class MaskAcknowledgement : std::uint8_t { kNormal, kNone, kWrong };

struct LoggerFaults {
    // A pulled cable: once this many bytes have been received (or sent), nothing more gets
    // through in either direction. 0: never.
    std::uint64_t silentAfterReceived = 0;
    std::uint64_t silentAfterSent = 0;
    // One wrong data byte in block `corruptBlock` (memory offset / 256) the first time that
    // block is sent, optionally only for one archive; the logger's block sum stays that of
    // its memory, so the PC's check fails. Later sends are correct.
    std::optional<std::uint32_t> corruptBlock;
    std::optional<std::uint8_t> corruptArchive;
    // The line test at this speed answers `wrongEchoValue` with that value minus one.
    std::uint32_t wrongEchoBaud = 0;
    std::uint8_t wrongEchoValue = 0x13;
    MaskAcknowledgement maskAck = MaskAcknowledgement::kNormal;
    // An extra FF once the speed negotiation is over.
    bool ffAfterNegotiation = false;
    // Archives (bit n for archive n) whose header goes out with its stored checksum off by one.
    std::uint8_t wrongHeaderChecksum = 0;
    // Device type reported in the identification answer, or sent in header byte 7; 0 keeps 8.
    std::uint8_t identDeviceType = 0;
    std::uint8_t headerDeviceType = 0;
    bool neverWake = false;
    // A logger that answers Q (0x51) only between blocks: once it has sent the last block of the
    // archive's data (the one holding the end marker, or the last of a wrapped memory), a Q (0x51)
    // gets no answer at all.
    bool noFinalSum = false;
    // A logger that leaves the goodbye 48 unanswered once an archive's data has all been sent
    // (it still ends the conversation and falls back to 1200 baud).
    bool noGoodbye = false;
    // A logger that knows no stop: 46 goes unanswered, like any byte it does not know, and the
    // recording goes on.
    bool ignoreStop = false;
    // A logger that answers the selection of archive `first` with the memory of archive
    // `second`: the selection is acknowledged as usual, the header and blocks are another's.
    std::optional<std::pair<std::uint8_t, std::uint8_t>> duplicateArchive;
};

// Eight deployments of differing lengths, the newest in archive `currentArchive` and older
// ones backwards from there (0 is followed by 7), the second newest wrapped.
std::array<DeploymentConfig, kArchiveCount> DefaultDeployments(std::uint8_t currentArchive);

struct EmulatorConfig {
    std::uint32_t memorySize = 16384;  // 8192, 16384, 32768 or 65536
    std::uint32_t serialNumber = 41000123;
    std::string loggerText = "TOVIK R41";
    std::uint8_t level = 5;
    std::uint8_t configChannels = 0x0F;  // channels fitted (bits 0-3)
    std::uint8_t currentArchive = 3;
    std::uint8_t speedMask = 0x1F;  // speed codes offered: bit n for code n
    std::array<DeploymentConfig, kArchiveCount> archives = DefaultDeployments(3);

    bool plain = false;           // the plain wake-up and identification variant
    bool plainEchoes = false;     // a plain logger echoes D (0x44) while waking (else it is silent)
    std::uint32_t asleep = 0;     // attention bytes that go unanswered (echoed) before it wakes
    bool pace = false;            // answer bytes take their time on the line
    std::uint32_t latencyUs = 0;  // before the first byte of each answer
    // A logger slow to echo the launch parameters: before each echo of the 58 values.
    std::uint32_t uploadEchoUs = 0;
    // A logger left at a raised speed without a word falls back to 1200 baud; 0: never.
    std::uint32_t idleResetMs = 5000;

    // Archive slots that hold no deployment (bit n for archive n): a new logger's memory,
    // erased to all FF, or cleared to all 00. Their header block arrives intact but is no
    // header: all FF fails the header checksum, all 00 passes it and names device type 0.
    std::uint8_t erasedArchives = 0;
    std::uint8_t clearedArchives = 0;

    // The current deployment records on while the logger runs: one sample every
    // recordEveryMs of the line's clock, and recordPerIdentification samples before each
    // identification answer (each session of the tool starts with one). 0: not at all.
    std::uint32_t recordEveryMs = 0;
    std::uint32_t recordPerIdentification = 0;

    LoggerFaults faults;
};

// Makes `current` the current archive and moves the deployments with it, so that the newest
// stays in the current archive and older ones keep going backwards from there.
void SetCurrentArchive(EmulatorConfig& config, std::uint8_t current);

}  // namespace vs
