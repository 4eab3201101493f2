/*
 * Defines the emulator's command line with CLI11 and turns it into an EmulatorConfig. Options that
 * match a field are bound to it and written during parsing; the others land in a DerivedOptions,
 * which Apply converts once the whole line has been read. AddEmulatorOptions sets this up on an
 * app of the caller's, so the configuration must already hold its starting values and must outlive
 * the parse. ConfigFromArguments does it all for a list of arguments.
 */
#include "emulator/emulator_options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>

namespace vs {

namespace {

// Options that do not map one to one onto a field; they are applied together once the whole
// command line has been read, because --archives-wrapped and --wrap-count refer to archives
// moved by --current.
struct DerivedOptions {
    int memoryKb = 16;
    int current = 3;
    // Empty means that the option was not given and the deployments keep their own wrapped flags.
    std::vector<int> wrapped;
    int wrapCount = 2;
    std::uint32_t wrapMarkerSlot = 1200;
    int speedMask = 0x1F;
    double latencyMs = 0;
    double uploadEchoMs = 0;
    // 0 stands for no corrupt block; the option itself accepts only 1 to 255.
    std::uint32_t corruptBlock = 0;
    // -1 stands for any archive, since 0 is a real one.
    int corruptArchive = -1;
    int wrongEchoValue = 0x13;
    std::string maskAck = "normal";
    std::vector<int> wrongHeaderChecksum;
    // Here and in the next field 0 means not given, which leaves the device type as it is; the
    // options accept only 1 to 255.
    int identDeviceType = 0;
    int headerDeviceType = 0;
    std::vector<int> erased;
    std::vector<int> cleared;
    std::string duplicate;  // "N=M"
};

// Bit n for each archive n named.
std::uint8_t ArchiveBits(const std::vector<int>& archives) {
    std::uint8_t bits = 0;
    // The numbers must be 0 to 7, which the options' range checks ensure. Archives 0 and 3 give
    // 0x09, and naming one twice changes nothing.
    for (int n : archives)
        bits |= static_cast<std::uint8_t>(1u << n);
    return bits;
}

// "N=M" with both archive numbers; empty when the text is not one.
std::optional<std::pair<std::uint8_t, std::uint8_t>> ArchivePair(const std::string& text) {
    int first = -1;
    int second = -1;
    // Catches anything after the second number: "2=5" converts two items and is accepted, "2=5x"
    // converts three and is refused, "2=" converts only one.
    char tail = 0;
    if (std::sscanf(text.c_str(), "%d=%d%c", &first, &second, &tail) != 2 || first < 0 ||
        first >= kArchiveCount || second < 0 || second >= kArchiveCount) {
        return std::nullopt;
    }
    return std::pair{static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(second)};
}

// Writes every derived value into the configuration, given on the command line or not, apart from
// the few that have a marker for "not given". The order matters: deployments move first, then the
// wrapped flags are set, then the wrap details follow those flags.
void Apply(const DerivedOptions& o, EmulatorConfig& config) {
    config.memorySize = static_cast<std::uint32_t>(o.memoryKb) * 1024u;
    // Has to come before the wrapped flags, which name slots as they are after the move. With
    // --current 0 and no --archives-wrapped, the default wrapped deployment travels from slot 2 to
    // slot 7.
    SetCurrentArchive(config, static_cast<std::uint8_t>(o.current));
    if (!o.wrapped.empty()) {
        // A given list replaces the flags of all slots, so --archives-wrapped 5 also unwraps the
        // deployment that wraps by default.
        const std::set<int> wrap(o.wrapped.begin(), o.wrapped.end());
        for (int n = 0; n < kArchiveCount; ++n) {
            config.archives[n].wrapped = wrap.count(n) != 0;
        }
    }
    // One wrap count and one marker slot serve every wrapped archive. Without the options these
    // are 2 and 1200, the same values that DefaultDeployments sets.
    for (auto& d : config.archives) {
        if (d.wrapped) {
            d.wrapCount = static_cast<std::uint16_t>(o.wrapCount);
            d.wrapMarkerSlot = o.wrapMarkerSlot;
        }
    }
    config.speedMask = static_cast<std::uint8_t>(o.speedMask);
    // Milliseconds become whole microseconds, with any rest cut off: 1.5 ms is 1500. The option's
    // limit of 10000 ms gives 10000000, well within 32 bits.
    config.latencyUs = static_cast<std::uint32_t>(o.latencyMs * 1000.0);
    config.uploadEchoUs = static_cast<std::uint32_t>(o.uploadEchoMs * 1000.0);
    if (o.corruptBlock != 0) {
        config.faults.corruptBlock = o.corruptBlock;
    }
    if (o.corruptArchive >= 0) {
        config.faults.corruptArchive = static_cast<std::uint8_t>(o.corruptArchive);
    }
    config.faults.wrongEchoValue = static_cast<std::uint8_t>(o.wrongEchoValue);
    // The option lets only normal, none and wrong through, so the last case is normal.
    config.faults.maskAck = o.maskAck == "none"    ? MaskAcknowledgement::kNone
                            : o.maskAck == "wrong" ? MaskAcknowledgement::kWrong
                                                   : MaskAcknowledgement::kNormal;
    config.faults.wrongHeaderChecksum = ArchiveBits(o.wrongHeaderChecksum);
    config.erasedArchives = ArchiveBits(o.erased);
    config.clearedArchives = ArchiveBits(o.cleared);
    // The option's check has already run the text through ArchivePair, so a pair comes back here.
    if (!o.duplicate.empty())
        config.faults.duplicateArchive = ArchivePair(o.duplicate);
    config.faults.identDeviceType = static_cast<std::uint8_t>(o.identDeviceType);
    config.faults.headerDeviceType = static_cast<std::uint8_t>(o.headerDeviceType);
}

}  // namespace

void AddEmulatorOptions(CLI::App& app, EmulatorConfig& config) {
    // Shared because parsing happens after this function has returned, while the options still
    // write into these fields. The callback at the end holds a copy of the pointer and so keeps
    // them alive as long as the app has it.
    auto derived = std::make_shared<DerivedOptions>();
    DerivedOptions& o = *derived;
    // Apply writes these four back even when their options are absent, so they start from the
    // caller's configuration. They are set before the options are added because
    // capture_default_str records the value of that moment for the help text.
    o.memoryKb = static_cast<int>(config.memorySize / 1024);
    o.current = config.currentArchive;
    o.speedMask = config.speedMask;
    o.wrongEchoValue = config.faults.wrongEchoValue;

    app.add_option("--memory", o.memoryKb, "Logger memory in KB")
        ->check(CLI::IsMember({8, 16, 32, 64}))
        ->capture_default_str()
        ->group("Logger");
    app.add_option("--current", o.current, "Current archive; the newest deployment is in it")
        ->check(CLI::Range(0, 7))
        ->capture_default_str()
        ->group("Logger");
    app.add_option("--serial", config.serialNumber, "Serial number")
        ->capture_default_str()
        ->group("Logger");
    app.add_option("--logger-text", config.loggerText, "Logger text (at most 40 characters)")
        ->capture_default_str()
        ->group("Logger");
    // The comma delimiter allows 1,4 as one argument, and the range check applies to each number;
    // the other archive lists work the same way.
    app.add_option("--archives-wrapped", o.wrapped,
                   "Archives whose memory has wrapped (default: the one before the current)")
        ->check(CLI::Range(0, 7))
        ->delimiter(',')
        ->group("Logger");
    app.add_option("--wrap-count", o.wrapCount, "Times a wrapped archive's ring has filled")
        ->check(CLI::Range(1, 65535))
        ->capture_default_str()
        ->group("Logger");
    app.add_option("--wrap-marker", o.wrapMarkerSlot,
                   "Sample slot of a wrapped ring that holds the end marker")
        ->capture_default_str()
        ->group("Logger");
    app.add_option("--erased-archives", o.erased,
                   "Archive slots that hold no deployment, erased to all FF (a new logger's)")
        ->check(CLI::Range(0, 7))
        ->delimiter(',')
        ->group("Logger");
    app.add_option("--cleared-archives", o.cleared,
                   "Archive slots that hold no deployment, cleared to all 00")
        ->check(CLI::Range(0, 7))
        ->delimiter(',')
        ->group("Logger");
    // Bound straight to the configuration, as the value needs no conversion.
    app.add_option("--record-every-ms", config.recordEveryMs,
                   "While it records, the current deployment gains a sample every MS ms, also "
                   "while the PC reads it (0: it holds still)")
        ->type_name("MS")
        ->group("Logger");
    app.add_option("--record-per-session", config.recordPerIdentification,
                   "While it records, the current deployment gains N samples before each "
                   "identification, so at every session of a download and between downloads")
        ->type_name("N")
        ->group("Logger");
    // The upper limit of 255 keeps the mask within the eight bits it is stored in.
    app.add_option("--speed-mask", o.speedMask,
                   "Speed codes offered, bit n for code n (0x1F: to 57600)")
        ->check(CLI::Range(0, 255))
        ->capture_default_str()
        ->group("Logger");

    app.add_flag("--plain", config.plain, "Plain wake-up and identification variant")
        ->group("Line");
    app.add_flag("--plain-echoes", config.plainEchoes,
                 "A plain logger echoes 44 while waking instead of staying silent")
        ->group("Line");
    app.add_option("--asleep", config.asleep, "Attention bytes answered by an echo before waking")
        ->group("Line");
    app.add_flag("--pace", config.pace, "Answer bytes take 10 bit times each at the line speed")
        ->group("Line");
    app.add_option("--latency-ms", o.latencyMs, "Delay before each answer, in ms")
        ->check(CLI::Range(0.0, 10000.0))
        ->group("Line");
    app.add_option("--upload-echo-ms", o.uploadEchoMs,
                   "Delay before each echo of the 58 launch parameters, in ms (a slow upload)")
        ->check(CLI::Range(0.0, 900.0))
        ->group("Line");
    app.add_option("--idle-reset-ms", config.idleResetMs,
                   "Silence after which a logger at a raised speed is back at 1200 baud (0: never)")
        ->capture_default_str()
        ->group("Line");

    app.add_option("--silent-after-received", config.faults.silentAfterReceived,
                   "Pull the cable once this many bytes have been received")
        ->group("Faults");
    app.add_option("--silent-after-sent", config.faults.silentAfterSent,
                   "Pull the cable once this many bytes have been sent")
        ->group("Faults");
    app.add_option("--corrupt-block", o.corruptBlock,
                   "Spoil one byte of this block (memory offset / 256, from 1), once")
        ->check(CLI::Range(1, 255))
        ->group("Faults");
    // Takes effect only together with a corrupt block; it narrows that fault to one archive.
    app.add_option("--corrupt-archive", o.corruptArchive, "Only in this archive (default: any)")
        ->check(CLI::Range(0, 7))
        ->group("Faults");
    app.add_option("--wrong-echo-baud", config.faults.wrongEchoBaud,
                   "Line test at this speed echoes one value wrongly")
        ->check(CLI::IsMember({1200, 9600, 19200, 38400, 57600, 115200, 230400, 460800}))
        ->group("Faults");
    app.add_option("--wrong-echo-value", o.wrongEchoValue, "The line test value echoed wrongly")
        ->check(CLI::Range(0, 255))
        ->capture_default_str()
        ->group("Faults");
    app.add_option("--mask-ack", o.maskAck,
                   "Acknowledgement of the speed mask request 4A (wrong: refused, as by a "
                   "logger without block sums, so that no block is checked)")
        ->check(CLI::IsMember({"normal", "none", "wrong"}))
        ->capture_default_str()
        ->group("Faults");
    app.add_flag("--ff-after-negotiation", config.faults.ffAfterNegotiation,
                 "Send an extra FF when the speed negotiation is over")
        ->group("Faults");
    app.add_option("--wrong-header-checksum", o.wrongHeaderChecksum,
                   "Archives whose header goes out with a wrong checksum")
        ->check(CLI::Range(0, 7))
        ->delimiter(',')
        ->group("Faults");
    app.add_option("--ident-device-type", o.identDeviceType,
                   "Device type in the identification answer (default 8)")
        ->check(CLI::Range(1, 255))
        ->group("Faults");
    app.add_option("--header-device-type", o.headerDeviceType,
                   "Device type sent in the header block (default 8)")
        ->check(CLI::Range(1, 255))
        ->group("Faults");
    app.add_flag("--never-wake", config.faults.neverWake, "Never wake up")->group("Faults");
    app.add_flag("--no-final-sum", config.faults.noFinalSum,
                 "Leave 51 unanswered once the archive's last block has been sent")
        ->group("Faults");
    app.add_flag("--no-goodbye", config.faults.noGoodbye,
                 "Leave 48 unanswered once an archive's data has all been sent")
        ->group("Faults");
    app.add_flag("--ignore-stop", config.faults.ignoreStop,
                 "Leave the stop 46 unanswered and go on recording, as a logger without it")
        ->group("Faults");
    app.add_option("--duplicate-archive", o.duplicate,
                   "N=M: answer the selection of archive N with archive M's memory")
        ->check([](const std::string& text) {
            return ArchivePair(text) ? std::string() : "expected N=M with archives 0 to 7";
        })
        ->type_name("N=M")
        ->group("Faults");

    // Runs once the arguments have been read, when the order in which they were given no longer
    // matters. The configuration is captured by reference, so it must still exist then.
    app.parse_complete_callback([derived, &config] { Apply(*derived, config); });
}

// Parses arguments given without a program name. On failure the result is empty and the message
// goes to error, which may be null; on success error is left untouched. A request for help ends up
// as a failure too, since CLI11 reports it by an exception.
std::optional<EmulatorConfig> ConfigFromArguments(const std::vector<std::string>& arguments,
                                                  std::string* error) {
    EmulatorConfig config;
    CLI::App app;
    AddEmulatorOptions(app, config);
    // CLI11 takes arguments from the back of the vector, so "--current", "5" has to be handed over
    // as "5", "--current".
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());  // CLI11's order
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        if (error != nullptr)
            *error = e.what();
        return std::nullopt;
    }
    // Apply has already run inside parse, so the derived options are included in what is returned.
    return config;
}

}  // namespace vs
