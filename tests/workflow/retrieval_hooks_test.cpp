// What a caller adds to a run: saving each archive as soon as it is stored, skipping the
// data of archives it already holds, stopping; and how the run copes with a logger that
// leaves the sum after an archive's last block unanswered. All on the simulated line, in
// virtual time.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "emulator/emulator_options.h"
#include "emulator/logger_model.h"
#include "image/header_layout.h"
#include "link/simulated_link.h"
#include "workflow/retrieval_run.h"

namespace vs {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kHeaderCompared = header::kLaunchHeaderSize;  // as a folder knows its files

// The logger model, with what the PC sent it.
class HearingLogger : public LinePeer {
public:
    explicit HearingLogger(const EmulatorConfig& config) : model(config) {}
    void OnReceive(std::uint8_t byte, std::uint32_t baud, std::uint64_t nowUs) override {
        heard.push_back(byte);
        model.OnReceive(byte, baud, nowUs);
    }
    void OnBreak(bool on, std::uint64_t nowUs) override { model.OnBreak(on, nowUs); }
    void TakeReady(std::uint64_t nowUs, std::vector<PeerByte>& out) override {
        model.TakeReady(nowUs, out);
    }
    std::optional<std::uint64_t> NextReady() const override { return model.NextReady(); }

    LoggerModel model;
    Bytes heard;
};

struct RunRecord {
    ResultCode result = rc::kOk;
    ArchiveSlots slots;
    std::uint64_t durationUs = 0;
    std::vector<std::size_t> storedRows;  // in the order the hook heard of them
    Bytes heard;
};

EmulatorConfig Logger(const std::vector<std::string>& arguments) {
    std::string error;
    const std::optional<EmulatorConfig> config = ConfigFromArguments(arguments, &error);
    EXPECT_TRUE(config.has_value()) << error;
    return config.value_or(EmulatorConfig{});
}

// One run; `hooks.stored` is wrapped to record the rows stored.
RunRecord SimulatedRun(const EmulatorConfig& config, RetrievalHooks hooks = {}) {
    HearingLogger logger(config);
    SimulatedLine line(&logger);
    RetrievalRun run(line.Factory());
    RunRecord record;
    auto stored = hooks.stored;
    hooks.stored = [&record, stored](std::size_t row, const ArchiveSlots& slots) {
        record.storedRows.push_back(row);
        if (stored)
            stored(row, slots);
    };
    run.SetHooks(std::move(hooks));
    NoProgress progress;
    record.result = run.RetrieveArchives(1, 8, record.slots, progress);
    record.durationUs = line.NowUs();
    record.heard = logger.heard;
    return record;
}

Bytes FileOf(const ArchiveSlot& slot) {
    return {slot.image->Data(), slot.image->Data() + slot.image->UsedLength()};
}

void ExpectEveryRowHoldsItsArchive(const RunRecord& run, const EmulatorConfig& config) {
    const LoggerModel model(config);
    for (std::size_t k = 0; k < kArchiveSlotCount; ++k) {
        ASSERT_TRUE(run.slots[k].Readable()) << "row " << k << ": " << run.slots[k].result;
        EXPECT_EQ(FileOf(run.slots[k]), model.Archive(*run.slots.ArchiveNumberOfRow(k)).File())
            << "row " << k;
    }
}

// A logger that answers Q (0x51) only between blocks, at every memory size; each has a wrapped
// archive, unwrapped ones and one that ends in its header block.
class SilentFinalSum : public ::testing::TestWithParam<int> {};

TEST_P(SilentFinalSum, EveryArchiveIsKeptAndTheRunTakesAtMostASecondLonger) {
    const std::string memory = std::to_string(GetParam());
    const EmulatorConfig answering = Logger({"--memory", memory});
    const EmulatorConfig silent = Logger({"--memory", memory, "--no-final-sum"});
    const RunRecord healthy = SimulatedRun(answering);
    const RunRecord run = SimulatedRun(silent);

    EXPECT_EQ(run.result, rc::kOk);
    ExpectEveryRowHoldsItsArchive(run, silent);
    for (std::size_t k = 0; k < kArchiveSlotCount; ++k) {
        EXPECT_EQ(healthy.slots[k].read.check, CopyCheck::kEveryBlock) << "row " << k;
        EXPECT_EQ(run.slots[k].read.check, CopyCheck::kLastBlockUnchecked) << "row " << k;
    }
    EXPECT_LE(run.durationUs, healthy.durationUs + 1000000)
        << "healthy " << healthy.durationUs / 1000 << " ms, silent " << run.durationUs / 1000
        << " ms";
}

INSTANTIATE_TEST_SUITE_P(MemoryKb, SilentFinalSum, ::testing::Values(8, 16, 32, 64),
                         [](const auto& info) { return std::to_string(info.param) + "Kb"; });

TEST(RetrievalHooks, EachArchiveIsHandedOverAsSoonAsItIsStored) {
    const EmulatorConfig config =
        Logger({"--memory", "8", "--corrupt-block", "2", "--corrupt-archive", "2"});
    std::vector<bool> laterRowsEmpty;
    RetrievalHooks hooks;
    hooks.stored = [&](std::size_t row, const ArchiveSlots& slots) {
        bool empty = true;
        for (std::size_t k = row + 1; k < kArchiveSlotCount; ++k)
            empty = empty && slots[k].image == nullptr && slots[k].result == rc::kOk;
        laterRowsEmpty.push_back(empty);
    };
    const RunRecord run = SimulatedRun(config, hooks);
    // Row 1 (archive 2) fails with its spoilt block and is not handed over.
    EXPECT_EQ(run.storedRows, (std::vector<std::size_t>{0, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(laterRowsEmpty, std::vector<bool>(7, true));
}

// A repeat run of an unchanged logger with full 64 KB memories: every archive but the current one
// is known by its header, its data blocks are not asked for, and the run takes at most a third
// of the first run's time.
TEST(RetrievalHooks, ARepeatRunSkipsTheDataOfKnownArchives) {
    const EmulatorConfig config =
        Logger({"--memory", "64", "--pace", "--archives-wrapped", "0,1,2,3,4,5,6,7"});
    std::map<Bytes, Bytes> held;  // first 244 bytes -> the archive file
    RetrievalHooks keep;
    keep.stored = [&](std::size_t row, const ArchiveSlots& slots) {
        const Bytes file = FileOf(slots[row]);
        held[Bytes(file.begin(), file.begin() + kHeaderCompared)] = file;
    };
    const RunRecord first = SimulatedRun(config, keep);
    ASSERT_EQ(first.result, rc::kOk);
    ASSERT_EQ(held.size(), kArchiveSlotCount);

    int asked = 0;
    RetrievalHooks known;
    known.knownArchive = [&](std::size_t, const LoggerImage& header) {
        ++asked;
        HeldCopy copy;
        const std::uint8_t* bytes = header.HeaderCopy();
        const auto found = held.find(Bytes(bytes, bytes + kHeaderCompared));
        if (found == held.end())
            return copy;
        copy.image = std::make_unique<LoggerImage>();
        EXPECT_EQ(copy.image->LoadImage(found->second.data(), found->second.size()), rc::kOk);
        return copy;
    };
    const RunRecord repeat = SimulatedRun(config, known);
    EXPECT_EQ(repeat.result, rc::kOk);
    EXPECT_EQ(asked, 7) << "the current archive is always read";
    ExpectEveryRowHoldsItsArchive(repeat, config);
    EXPECT_FALSE(repeat.slots[0].known);
    for (std::size_t k = 1; k < kArchiveSlotCount; ++k)
        EXPECT_TRUE(repeat.slots[k].known) << "row " << k;
    EXPECT_EQ(repeat.storedRows.size(), kArchiveSlotCount);
    EXPECT_LE(repeat.durationUs * 3, first.durationUs)
        << "first " << first.durationUs / 1000 << " ms, repeat " << repeat.durationUs / 1000
        << " ms";
}

// Stopped in the middle of row 3: rows 0 to 2 stay, row 3 and later are untouched, and the
// logger hears the goodbye H (0x48) last, so that its next conversation starts afresh.
TEST(RetrievalHooks, AStopEndsTheSessionAndKeepsWhatWasStored) {
    const EmulatorConfig config = Logger({"--memory", "8"});
    std::atomic<bool> stop{false};
    RetrievalHooks hooks;
    hooks.stop = &stop;
    hooks.stored = [&](std::size_t row, const ArchiveSlots&) {
        if (row == 2)
            stop = true;
    };
    const RunRecord run = SimulatedRun(config, hooks);
    EXPECT_EQ(run.result, rc::kStopped);
    for (std::size_t k = 0; k < kArchiveSlotCount; ++k) {
        EXPECT_EQ(run.slots[k].Readable(), k <= 2) << "row " << k;
        EXPECT_EQ(run.slots[k].result, rc::kOk) << "row " << k;
    }
    ASSERT_FALSE(run.heard.empty());
    EXPECT_EQ(run.heard.back(), 0x48);
}

}  // namespace
}  // namespace vs
