// `vaultscan get` against a logger that fails: the emulator on its pseudo-terminal with a
// fault injected, or a port or output folder that cannot be used. Whatever happens, the run
// must end within the protocol's own time-outs plus a small margin, say what went wrong
// with the right exit status, save every archive it read before the fault byte for byte and
// nothing else.
//
// Where a fault lands and how long the protocol may take over it come from the same
// download on the simulated line, in virtual time: the logger model there is the one
// the emulator runs, so the bytes it hears are the bytes the emulator hears, and the line's
// clock moves only by line time and the protocol's waits.
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <csignal>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

#include "cli_harness.h"
#include "emulator/emulator_options.h"
#include "emulator/logger_model.h"
#include "link/simulated_link.h"
#include "protocol/logger_probe.h"
#include "support/scratch_folder.h"
#include "support/unprivileged.h"
#include "workflow/folder_download.h"

namespace vs::test {
namespace {

using nlohmann::json;

constexpr std::uint32_t kMemoryKb = 8;
// Process start, the pseudo-terminal and the sleeps of a real run over the virtual one (plus
// a tenth of the run, for a machine busy with the rest of the test suite).
constexpr auto kMargin = std::chrono::milliseconds(3000);
constexpr int kSaved = 0;     // a row's expectation: its archive was read and saved
constexpr int kNotRead = -1;  // the run stopped before it

// The emulator's options for a case: the memory size every case shares, then its own.
std::vector<std::string> LoggerArguments(const std::vector<std::string>& own,
                                         const std::vector<std::string>& more = {},
                                         int memoryKb = kMemoryKb) {
    std::vector<std::string> arguments = {"--memory", std::to_string(memoryKb)};
    arguments.insert(arguments.end(), own.begin(), own.end());
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

// The logger vaultscan-emulator runs for those options.
EmulatorConfig ConfigFor(const std::vector<std::string>& arguments) {
    std::string error;
    const std::optional<EmulatorConfig> config = ConfigFromArguments(arguments, &error);
    EXPECT_TRUE(config.has_value()) << error;
    return config.value_or(EmulatorConfig{});
}

// A logger model that writes down every byte it hears and when the cable came out.
class ListeningLogger : public LinePeer {
public:
    struct Heard {
        std::uint8_t byte;
        std::uint64_t sentBefore;  // bytes the logger had sent when this one came
    };

    explicit ListeningLogger(const EmulatorConfig& config) : model_(config) {}

    void OnReceive(std::uint8_t byte, std::uint32_t baud, std::uint64_t nowUs) override {
        heard_.push_back({byte, model_.Counters().bytesSent});
        model_.OnReceive(byte, baud, nowUs);
        if (model_.CablePulled() && !pulledUs_)
            pulledUs_ = nowUs;
    }
    void OnBreak(bool on, std::uint64_t nowUs) override { model_.OnBreak(on, nowUs); }
    void TakeReady(std::uint64_t nowUs, std::vector<PeerByte>& out) override {
        model_.TakeReady(nowUs, out);
    }
    std::optional<std::uint64_t> NextReady() const override { return model_.NextReady(); }

    const std::vector<Heard>& HeardBytes() const { return heard_; }
    const LoggerModel& Model() const { return model_; }
    std::optional<std::uint64_t> PulledUs() const { return pulledUs_; }

private:
    LoggerModel model_;
    std::vector<Heard> heard_;
    std::optional<std::uint64_t> pulledUs_;
};

// The download `vaultscan get --retries N` makes, on the simulated line.
struct SimulatedRun {
    ResultCode result = rc::kOk;
    std::vector<int> rows;  // kSaved, kNotRead or the row's result code
    std::uint64_t durationUs = 0;
    std::optional<std::uint64_t> pulledUs;
    std::vector<ListeningLogger::Heard> heard;
    std::uint64_t bytesReceived = 0;
};

SimulatedRun Simulate(const EmulatorConfig& config, int retries) {
    lastWakeVariant = 0;  // a new process tries the plain wake-up first
    ListeningLogger logger(config);
    SimulatedLine line(&logger);
    const TempDir folder;
    DownloadRequest request;
    request.port = 1;
    request.folder = folder.Path();
    request.nameTemplate = "archive-{archive}.dtf";
    request.retries = retries;
    NoProgress progress;
    const DownloadReport report = DownloadToFolder(line.Factory(), request, progress);
    SimulatedRun simulated;
    simulated.result = report.result;
    for (std::size_t k = 0; k < kArchiveSlotCount; ++k) {
        const ArchiveSlot& slot = report.slots[k];
        simulated.rows.push_back(report.rows[k].status == RowStatus::kSaved ? kSaved
                                 : slot.result != rc::kOk ? static_cast<int>(slot.result)
                                                          : kNotRead);
    }
    simulated.durationUs = line.NowUs();
    simulated.pulledUs = logger.PulledUs();
    simulated.heard = logger.HeardBytes();
    simulated.bytesReceived = logger.Model().Counters().bytesReceived;
    return simulated;
}

// Where the line goes silent, found in what a healthy logger hears. Every phase but the
// first is placed in the session of row 1 (logger archive 2, the wrapped one: a whole
// memory of blocks), so that row 0 has been read before it.
enum class Silence {
    kNone,
    kProbeWakeUp,       // after the first attention byte of the identification
    kWakeUp,            // the session's attention byte D (0x44) goes unheard
    kIdentification,    // the answer to A (0x41) stops after BE FF n
    kSpeedNegotiation,  // I (0x49) acknowledged, the speed code unheard
    kLineTest,          // ten exchanges into the 256 of the line test
    kHeader,            // the header block stops after 128 bytes
    kMidBlock,          // the second data block stops after 128 bytes
    kCompletion,        // G (0x47) unheard
    kEnd,               // H (0x48) unheard
};

constexpr int kSilencedSession = 1;

// The logger's fault options that make the line go silent at `silence`.
std::vector<std::string> SilenceArguments(Silence silence,
                                          const std::vector<ListeningLogger::Heard>& heard) {
    // Commands and the value bytes that follow I (0x49), M (0x4D) and L (0x4C) are told apart by
    // position.
    std::vector<bool> isCommand(heard.size());
    for (std::size_t i = 0; i < heard.size(); ++i) {
        const std::uint8_t before = i > 0 ? heard[i - 1].byte : 0;
        isCommand[i] =
            i == 0 || !isCommand[i - 1] || (before != 0x49 && before != 0x4D && before != 0x4C);
    }
    const auto find = [&](std::uint8_t command, std::size_t from, int nth = 0) {
        for (std::size_t i = from; i < heard.size(); ++i) {
            if (isCommand[i] && heard[i].byte == command && nth-- == 0)
                return i;
        }
        ADD_FAILURE() << "the healthy run has no command " << int{command};
        return heard.size() - 1;
    };
    const auto received = [](std::size_t n) {
        return std::vector<std::string>{"--silent-after-received", std::to_string(n)};
    };
    const auto sent = [](std::uint64_t n) {
        return std::vector<std::string>{"--silent-after-sent", std::to_string(n)};
    };
    if (silence == Silence::kNone)
        return {};
    if (silence == Silence::kProbeWakeUp)
        return received(1);
    const std::size_t session = find(0x4A, 0, kSilencedSession);  // D, A, then J (0x4A)
    switch (silence) {
        case Silence::kNone:
        case Silence::kProbeWakeUp:
            break;
        case Silence::kWakeUp:
            EXPECT_EQ(heard[session - 2].byte, 0x44);
            return received(session - 2);
        case Silence::kIdentification:
            EXPECT_EQ(heard[session - 1].byte, 0x41);
            return sent(heard[session - 1].sentBefore + 3);
        case Silence::kSpeedNegotiation:
            return received(find(0x49, session) + 1);
        case Silence::kLineTest:
            return received(find(0x4D, session) + 20);
        case Silence::kHeader:
            return sent(heard[find(0x45, session)].sentBefore + 128);
        case Silence::kMidBlock:
            return sent(heard[find(0x45, session, 2)].sentBefore + 128);
        case Silence::kCompletion:
            return received(find(0x47, session));
        case Silence::kEnd:
            return received(find(0x48, session));
    }
    return {};
}

std::set<std::string> FileNames(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Row expectations: `saved` rows read and saved, then one row that failed with `code`, then
// rows the run did not reach.
std::vector<int> Rows(int saved, int code) {
    std::vector<int> rows(8, kNotRead);
    for (int k = 0; k < saved; ++k)
        rows[k] = kSaved;
    if (saved < 8)
        rows[saved] = code;
    return rows;
}
std::vector<int> AllRows(int code) {
    return std::vector<int>(8, code);
}

struct FaultCase {
    const char* name;
    Silence silence = Silence::kNone;
    std::vector<std::string> loggerArguments{};  // further emulator options
    int retries = 0;
    int exitStatus = 0;
    std::vector<int> rows{};
    const char* message = "";  // on stderr
    // The protocol's time-outs from the moment the line goes silent to the end of the run,
    // with 100 ms for the 30 ms pauses between command bytes.
    int budgetMs = 0;
    bool slowLine = false;     // the archives came at 1200 baud
    bool noChecksums = false;  // and without block checksums (no Q (0x51) sent)
    int memoryKb = kMemoryKb;
    bool lastBlockUnchecked = false;  // every archive saved without its last block's sum
};

// Test names carry the case; the parameter itself need not be printed.
void PrintTo(const FaultCase& fault, std::ostream* out) {
    *out << fault.name;
}

// The protocol's waits, in ms.
constexpr int kRead = 300;         // each byte of an exchange
constexpr int kQuietBefore = 100;  // the quiet line before a session's first byte
constexpr int kQuietAtEnd = 500;   // the quiet line before H (0x48)
constexpr int kSlack = 100;
// A read that times out, End (quiet line, H (0x48) unanswered), and the next session's D (0x44).
constexpr int kSessionGivesUp = kRead + kQuietAtEnd + kRead + kQuietBefore + kRead + kSlack;
// The rest of the negotiation: the failed attempt, the four lower speeds (D (0x44), quiet line,
// I (0x49)) and the byte after it; then L (0x4C) of the selection.
constexpr int kNegotiationGivesUp =
    kRead + 4 * (kRead + kQuietBefore + kRead) + kRead + kRead + kSlack;
// Both wake-up styles with nobody there: the plain one's burst and its two 44s, then the
// acknowledged one with its 3000 ms break.
constexpr int kNobodyWakes = 6000;

const FaultCase kFaultCases[] = {
    {.name = "Healthy", .rows = AllRows(kSaved)},
    // The line goes silent: the run stops at the next session and keeps what it had read.
    {.name = "SilentInTheIdentificationWakeUp",
     .silence = Silence::kProbeWakeUp,
     .exitStatus = 3,
     .rows = AllRows(kNotRead),
     .message = "An error (#4) occurred.",
     .budgetMs = kNobodyWakes},
    {.name = "SilentInTheSessionWakeUp",
     .silence = Silence::kWakeUp,
     .exitStatus = 3,
     .rows = Rows(1, kNotRead),
     .message = "An error (#6) occurred.",
     .budgetMs = kRead + kSlack},
    {.name = "SilentInTheIdentification",
     .silence = Silence::kIdentification,
     .exitStatus = 3,
     .rows = Rows(1, kNotRead),
     .message = "An error (#4) occurred.",
     .budgetMs = kRead + kSlack},
    {.name = "SilentInTheSpeedNegotiation",
     .silence = Silence::kSpeedNegotiation,
     .exitStatus = 3,
     .rows = Rows(1, 6),
     .message = "An error (#6) occurred.",
     .budgetMs = kNegotiationGivesUp},
    {.name = "SilentInTheLineTest",
     .silence = Silence::kLineTest,
     .exitStatus = 3,
     .rows = Rows(1, 6),
     .message = "An error (#6) occurred.",
     .budgetMs = kNegotiationGivesUp},
    {.name = "SilentInTheHeader",
     .silence = Silence::kHeader,
     .exitStatus = 3,
     .rows = Rows(1, 6),
     .message = "An error (#6) occurred.",
     .budgetMs = kSessionGivesUp},
    {.name = "SilentInTheMiddleOfABlock",
     .silence = Silence::kMidBlock,
     .exitStatus = 3,
     .rows = Rows(1, 6),
     .message = "An error (#6) occurred.",
     .budgetMs = kSessionGivesUp},
    // Every byte of row 1 has arrived and been checked when the logger stops answering the
    // goodbye: the archive is kept, and the run stops at the next session.
    {.name = "SilentBeforeCompletion",
     .silence = Silence::kCompletion,
     .exitStatus = 3,
     .rows = Rows(2, kNotRead),
     .message = "An error (#6) occurred.",
     .budgetMs = kSessionGivesUp},
    {.name = "SilentBeforeTheEnd",
     .silence = Silence::kEnd,
     .exitStatus = 3,
     .rows = Rows(2, kNotRead),
     .message = "An error (#6) occurred.",
     .budgetMs = kRead + kQuietBefore + kRead + kSlack},
    // Block 2 of archive 2 (row 1) spoilt once: its sum is checked before block 3 is asked
    // for, and a second reading gets it right.
    {.name = "CorruptedBlock",
     .loggerArguments = {"--corrupt-block", "2", "--corrupt-archive", "2"},
     .exitStatus = 1,
     .rows =
         [] {
             auto r = AllRows(kSaved);
             r[1] = 17;
             return r;
         }()},
    {.name = "CorruptedBlockReadAgain",
     .loggerArguments = {"--corrupt-block", "2", "--corrupt-archive", "2"},
     .retries = 1,
     .rows = AllRows(kSaved)},
    // Block 11 of archive 3 (row 0) is the last block of that transfer, the one that holds
    // the end marker: its sum must be asked for like every other block's.
    {.name = "CorruptedLastBlock",
     .loggerArguments = {"--corrupt-block", "11", "--corrupt-archive", "3"},
     .exitStatus = 1,
     .rows =
         [] {
             auto r = AllRows(kSaved);
             r[0] = 17;
             return r;
         }()},
    {.name = "CorruptedLastBlockReadAgain",
     .loggerArguments = {"--corrupt-block", "11", "--corrupt-archive", "3"},
     .retries = 1,
     .rows = AllRows(kSaved)},
    // Offered 57600 and 1200 only: the failed line test at 57600 leaves the line at 1200.
    {.name = "WrongEchoInTheLineTest",
     .loggerArguments = {"--wrong-echo-baud", "57600", "--speed-mask", "17"},
     .rows = AllRows(kSaved),
     .slowLine = true},
    // J (0x4A) not acknowledged as expected: 1200 baud, no block checksums.
    {.name = "SpeedMaskNotAcknowledged",
     .loggerArguments = {"--mask-ack", "wrong"},
     .rows = AllRows(kSaved),
     .slowLine = true,
     .noChecksums = true},
    {.name = "WrongHeaderChecksum",
     .loggerArguments = {"--wrong-header-checksum", "2"},
     .exitStatus = 1,
     .rows =
         [] {
             auto r = AllRows(kSaved);
             r[1] = 7;
             return r;
         }()},
    {.name = "WrongDeviceTypeIdentified",
     .loggerArguments = {"--ident-device-type", "9"},
     .exitStatus = 3,
     .rows = AllRows(kNotRead),
     .message = "An error (#10) occurred."},
    // A logger that answers Q (0x51) only between blocks: every archive is kept, its last block
    // unchecked, at every memory size (each has a wrapped archive, unwrapped ones and one
    // that ends in its header block).
    {.name = "NoFinalSum8K",
     .loggerArguments = {"--no-final-sum"},
     .rows = AllRows(kSaved),
     .memoryKb = 8,
     .lastBlockUnchecked = true},
    {.name = "NoFinalSum16K",
     .loggerArguments = {"--no-final-sum"},
     .rows = AllRows(kSaved),
     .memoryKb = 16,
     .lastBlockUnchecked = true},
    {.name = "NoFinalSum32K",
     .loggerArguments = {"--no-final-sum"},
     .rows = AllRows(kSaved),
     .memoryKb = 32,
     .lastBlockUnchecked = true},
    {.name = "NoFinalSum64K",
     .loggerArguments = {"--no-final-sum"},
     .rows = AllRows(kSaved),
     .memoryKb = 64,
     .lastBlockUnchecked = true},
    // The goodbye after each archive's last block goes unanswered: every archive is read,
    // and the run succeeded.
    {.name = "NoGoodbye", .loggerArguments = {"--no-goodbye"}, .rows = AllRows(kSaved)},
    {.name = "WrongDeviceTypeInTheHeader",
     .loggerArguments = {"--header-device-type", "9"},
     .exitStatus = 1,
     .rows = AllRows(11)},
};

class GetFaults : public ::testing::TestWithParam<FaultCase> {
protected:
    void SetUp() override {
        if (!HaveExecutable("vaultscan") || !HaveExecutable("vaultscan-emulator"))
            GTEST_SKIP() << "vaultscan or vaultscan-emulator is not built";
    }
    TempDir dump_;
    TempDir out_;
};

TEST_P(GetFaults, EndsInTimeSaysWhyAndSavesWhatWasReadBeforeTheFault) {
    const FaultCase& fault = GetParam();
    const SimulatedRun healthy =
        Simulate(ConfigFor(LoggerArguments(fault.loggerArguments, {}, fault.memoryKb)), 0);
    const std::vector<std::string> silence = SilenceArguments(fault.silence, healthy.heard);
    const std::vector<std::string> arguments =
        LoggerArguments(fault.loggerArguments, silence, fault.memoryKb);
    const SimulatedRun simulated = Simulate(ConfigFor(arguments), fault.retries);
    // The download on the simulated line does what the table says.
    EXPECT_EQ(simulated.rows, fault.rows) << "simulated run";
    if (fault.silence != Silence::kNone) {
        ASSERT_TRUE(simulated.pulledUs.has_value()) << "the silence never came";
        EXPECT_LE((simulated.durationUs - *simulated.pulledUs) / 1000, fault.budgetMs)
            << "the protocol waited longer after the silence than its time-outs allow";
    }
    if (fault.noChecksums) {
        for (const ListeningLogger::Heard& heard : simulated.heard)
            EXPECT_NE(heard.byte, 0x51) << "a block checksum was asked for";
    }

    std::vector<std::string> loggerArguments = arguments;
    loggerArguments.insert(loggerArguments.end(),
                           {"--dump", dump_.Path().string(), "--stats", dump_ / "stats.json"});
    Outcome run;
    std::chrono::steady_clock::duration took{};
    {
        Emulator logger(loggerArguments);
        ASSERT_FALSE(logger.Device().empty());
        std::vector<std::string> get = {"get",
                                        "--port",
                                        logger.Device(),
                                        "--out",
                                        out_.Path(),
                                        "--name",
                                        "archive-{archive}.dtf",
                                        "--json",
                                        "--retries",
                                        std::to_string(fault.retries)};
        const auto start = std::chrono::steady_clock::now();
        run = RunTool(get);
        took = std::chrono::steady_clock::now() - start;
    }
    const std::chrono::microseconds allowed(simulated.durationUs);
    EXPECT_LE(took, allowed + allowed / 10 + kMargin)
        << "took " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
        << " ms; the protocol's time-outs allow " << allowed.count() / 1000 << " ms";

    EXPECT_EQ(run.status, fault.exitStatus) << run.err;
    // A run that did not succeed says so at the top: a code and the reason in words; one
    // that did reports 0.
    const json top = json::parse(run.out, nullptr, false);
    if (fault.exitStatus != 0) {
        EXPECT_NE(top.value("result", 0), 0) << run.out;
        EXPECT_TRUE(top.contains("error")) << run.out;
    } else {
        EXPECT_EQ(top.value("result", -1), 0) << run.out;
        EXPECT_FALSE(top.contains("error")) << run.out;
    }
    if (*fault.message != '\0') {
        EXPECT_NE(run.err.find(fault.message), std::string::npos) << run.err;
    }
    // The first line is the one read: the reason, with the code below it.
    if (fault.exitStatus == 3) {
        EXPECT_EQ(run.err.rfind("vaultscan: the logger could not be read: ", 0), 0u) << run.err;
    }
    const json result = json::parse(run.out, nullptr, false);
    ASSERT_FALSE(result.is_discarded()) << run.out;
    ASSERT_EQ(result["archives"].size(), 8u);

    // Saved: exactly the rows read, each the logger's archive byte for byte, nothing else.
    std::set<std::string> expectedFiles;
    std::size_t savedBytes = 0;
    for (std::size_t k = 0; k < 8; ++k) {
        const json& row = result["archives"][k];
        SCOPED_TRACE(row.dump());
        const int expected = fault.rows[k];
        EXPECT_EQ(row["result"],
                  expected == kNotRead ? json(nullptr) : json(expected > 0 ? expected : 0));
        EXPECT_EQ(row["status"], expected == kSaved     ? "saved"
                                 : expected == kNotRead ? "not-read"
                                                        : "failed");
        if (expected == kSaved) {
            // How every saved archive was checked, in words, and the older flag beside it.
            const char* checked = fault.lastBlockUnchecked ? "last block unchecked"
                                  : fault.noChecksums      ? "no block checked"
                                                           : "every block";
            EXPECT_EQ(row["checked"], checked);
            EXPECT_EQ(row["last_block_checked"], std::string(checked) == "every block");
        }
        if (expected == kSaved && row["file"].is_string()) {
            const std::string name =
                "archive-" + std::to_string(row["archive"].get<int>()) + ".dtf";
            expectedFiles.insert(name);
            EXPECT_EQ(ReadBytes(out_ / name), ReadBytes(dump_ / name));
            savedBytes += ReadBytes(dump_ / name).size();
        }
    }
    EXPECT_EQ(FileNames(out_.Path()), expectedFiles);

    // The emulator heard what its model heard in the simulated run: the fault landed where
    // it was placed.
    const json stats = json::parse(ReadText(dump_ / "stats.json"), nullptr, false);
    ASSERT_FALSE(stats.is_discarded());
    EXPECT_EQ(stats["bytesReceived"], simulated.bytesReceived);
    if (fault.slowLine) {
        EXPECT_GE(stats["sentAtBaud"].value("1200", 0u), savedBytes) << stats.dump();
    }
}

INSTANTIATE_TEST_SUITE_P(Logger, GetFaults, ::testing::ValuesIn(kFaultCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A port or an output folder that cannot be used: a clear message, exit status 3 (port) or 4
// (folder), nothing saved that should not be, and for the folder no word to the logger.
class GetWithoutPortOrFolder : public ::testing::Test {
protected:
    void SetUp() override {
        if (!HaveExecutable("vaultscan") || !HaveExecutable("vaultscan-emulator"))
            GTEST_SKIP() << "vaultscan or vaultscan-emulator is not built";
    }
    std::vector<std::string> LoggerArguments() const {
        return test::LoggerArguments(
            {"--dump", dump_.Path().string(), "--stats", dump_ / "stats.json"});
    }
    std::vector<std::string> Get(const std::string& device, const std::string& folder) const {
        return {"get", "--port", device, "--out", folder, "--name", "archive-{archive}.dtf"};
    }
    // Read once the emulator has stopped.
    std::uint64_t BytesTheLoggerHeard() const {
        const json stats = json::parse(ReadText(dump_ / "stats.json"), nullptr, false);
        return stats.is_discarded() ? ~0ull : stats["bytesReceived"].get<std::uint64_t>();
    }
    static void ExpectQuick(const std::chrono::steady_clock::duration took) {
        EXPECT_LT(took, kMargin) << "a refused port or folder needs no protocol time-out";
    }

    TempDir dump_;
    TempDir out_;
};

std::chrono::steady_clock::duration Timed(Outcome& outcome, const std::vector<std::string>& args) {
    const auto start = std::chrono::steady_clock::now();
    outcome = RunTool(args);
    return std::chrono::steady_clock::now() - start;
}

// The tool run by a user without root's rights, for the cases where a permission is refused;
// nothing when no such user can be had.
std::optional<Outcome> RunToolUnprivileged(const std::vector<std::string>& args,
                                           std::chrono::steady_clock::duration& took) {
    const auto start = std::chrono::steady_clock::now();
    const std::optional<std::string> seen = RunUnprivileged([&args] {
        const Outcome run = RunTool(args);
        return std::to_string(run.status) + "\n" + run.err;
    });
    took = std::chrono::steady_clock::now() - start;
    if (!seen)
        return std::nullopt;
    const std::size_t newline = seen->find('\n');
    Outcome run;
    run.status = std::stoi(seen->substr(0, newline));
    run.err = seen->substr(newline + 1);
    return run;
}

TEST_F(GetWithoutPortOrFolder, APortHeldByAnotherProgramIsRefused) {
    {
        Emulator logger(LoggerArguments());
        ASSERT_FALSE(logger.Device().empty());
        const int holder = ::open(logger.Device().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(holder, 0);
        ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
        Outcome run;
        ExpectQuick(Timed(run, Get(logger.Device(), out_.Path())));
        ::close(holder);
        EXPECT_EQ(run.status, 3) << run.err;
        EXPECT_NE(run.err.find(logger.Device() + " is in use by another program"),
                  std::string::npos)
            << run.err;
    }
    EXPECT_TRUE(FileNames(out_.Path()).empty());
    EXPECT_EQ(BytesTheLoggerHeard(), 0u);
}

TEST_F(GetWithoutPortOrFolder, AMissingDeviceIsRefused) {
    const std::string device = "/dev/vaultscan-fault-test-missing";
    Outcome run;
    ExpectQuick(Timed(run, Get(device, out_.Path())));
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_NE(run.err.find("no such device: " + device), std::string::npos) << run.err;
    EXPECT_TRUE(FileNames(out_.Path()).empty());
}

TEST_F(GetWithoutPortOrFolder, ADeviceWithoutPermissionIsRefused) {
    // The folder is open to all, so that the device is the only thing refused.
    ASSERT_EQ(::chmod(out_.Path().c_str(), 0777), 0);
    {
        Emulator logger(LoggerArguments());
        ASSERT_FALSE(logger.Device().empty());
        ASSERT_EQ(::chmod(logger.Device().c_str(), 0), 0);
        std::chrono::steady_clock::duration took{};
        const std::optional<Outcome> run =
            RunToolUnprivileged(Get(logger.Device(), out_.Path()), took);
        if (!run)
            GTEST_SKIP() << "no unprivileged user to run the tool as";
        ExpectQuick(took);
        EXPECT_EQ(run->status, 3) << run->err;
        EXPECT_NE(run->err.find("permission denied: " + logger.Device()), std::string::npos)
            << run->err;
    }
    EXPECT_TRUE(FileNames(out_.Path()).empty());
    EXPECT_EQ(BytesTheLoggerHeard(), 0u);
}

TEST_F(GetWithoutPortOrFolder, AMissingOutputFolderIsRefusedBeforeTheLoggerIsRead) {
    const std::string folder = out_ / "missing";
    {
        Emulator logger(LoggerArguments());
        ASSERT_FALSE(logger.Device().empty());
        Outcome run;
        ExpectQuick(Timed(run, Get(logger.Device(), folder)));
        EXPECT_EQ(run.status, 4) << run.err;
        EXPECT_NE(run.err.find("the output folder " + folder + " does not exist"),
                  std::string::npos)
            << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_EQ(BytesTheLoggerHeard(), 0u);
}

TEST_F(GetWithoutPortOrFolder, AReadOnlyOutputFolderIsRefusedBeforeTheLoggerIsRead) {
    ASSERT_EQ(::chmod(out_.Path().c_str(), 0555), 0);
    {
        Emulator logger(LoggerArguments());
        ASSERT_FALSE(logger.Device().empty());
        std::chrono::steady_clock::duration took{};
        const std::optional<Outcome> run =
            RunToolUnprivileged(Get(logger.Device(), out_.Path()), took);
        if (!run) {
            ::chmod(out_.Path().c_str(), 0755);
            GTEST_SKIP() << "no unprivileged user to run the tool as";
        }
        ExpectQuick(took);
        EXPECT_EQ(run->status, 4) << run->err;
        EXPECT_NE(run->err.find(out_.Path().string()), std::string::npos) << run->err;
    }
    ::chmod(out_.Path().c_str(), 0755);
    EXPECT_TRUE(FileNames(out_.Path()).empty());
    EXPECT_EQ(BytesTheLoggerHeard(), 0u);
}

// A full disk, as a file-size limit: archives that fit are saved whole, the others not at
// all, with no temporary file left, and a file that --force would have replaced unchanged.
TEST_F(GetWithoutPortOrFolder, AFullOutputFolderLeavesNoPartialFileAndKeepsTheOldOne) {
    constexpr rlim_t kLimit = 2048;
    const std::string kept = "archive-2.dtf";  // the wrapped archive: the whole 8 KB memory
    const std::vector<std::uint8_t> old = {'o', 'l', 'd'};
    WriteBytes(out_ / kept, old);
    Outcome run;
    {
        Emulator logger(LoggerArguments());
        ASSERT_FALSE(logger.Device().empty());
        std::vector<std::string> get = Get(logger.Device(), out_.Path());
        get.insert(get.end(), {"--force", "--json"});
        const ScopedFileSizeLimit full(kLimit);
        run = RunTool(get);
    }
    EXPECT_EQ(run.status, 4) << run.err;
    EXPECT_NE(run.err.find("Disk full while accessing"), std::string::npos) << run.err;
    {
        const json top = json::parse(run.out, nullptr, false);
        EXPECT_NE(top.value("result", 0), 0) << run.out;
        EXPECT_NE(top.value("error", "").find("Disk full while accessing"), std::string::npos)
            << run.out;
    }
    EXPECT_EQ(ReadBytes(out_ / kept), old);

    const json result = json::parse(run.out, nullptr, false);
    ASSERT_FALSE(result.is_discarded()) << run.out;
    std::set<std::string> expectedFiles = {kept};
    int notSaved = 0;
    for (const json& row : result["archives"]) {
        SCOPED_TRACE(row.dump());
        const std::string name = "archive-" + std::to_string(row["archive"].get<int>()) + ".dtf";
        const std::vector<std::uint8_t> archive = ReadBytes(dump_ / name);
        EXPECT_EQ(row["result"], 0);
        if (archive.size() <= kLimit) {
            EXPECT_EQ(row["status"], "saved");
            EXPECT_EQ(ReadBytes(out_ / name), archive);
            expectedFiles.insert(name);
        } else {
            EXPECT_EQ(row["status"], "not-saved");
            ++notSaved;
        }
    }
    EXPECT_GT(notSaved, 0);
    EXPECT_EQ(FileNames(out_.Path()), expectedFiles);
}

}  // namespace
}  // namespace vs::test
