/*
 * Drives whole retrieval runs against an emulated logger on a simulated line and checks the result
 * code, the contents of the eight rows and, in several tests, the progress calls. A test first
 * edits the configuration; the first run then builds the logger from it and attaches it to the
 * line. Rows count backwards from the current archive, so row k holds archive (current - k) modulo
 * 8. Logger, line and slots stay in the fixture between runs, which lets tests check what a second
 * run or a retry changes and what it leaves alone.
 */
#include "workflow/retrieval_run.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "emulator/logger_model.h"
#include "link/simulated_link.h"
#include "workflow/archive_list.h"

namespace vs {
namespace {

// Keeps every call the run makes, in order, as text.
class RecordingProgress : public RetrievalProgress {
public:
    void SetRange(std::uint16_t lower, std::uint16_t upper) override {
        events.push_back("range " + std::to_string(lower) + "-" + std::to_string(upper));
    }
    void SetPos(std::int32_t position) override { positions.push_back(position); }
    void SetStatusText(const std::string& text) override { events.push_back("status " + text); }
    void SetDetailText(const std::string& text) override { events.push_back("detail " + text); }

    // Texts and positions go into separate lists, so the order of a position relative to a text is
    // not kept.
    std::vector<std::string> events;
    std::vector<std::int32_t> positions;
};

class RetrievalRunTest : public ::testing::Test {
protected:
    // Builds the logger from config_ as it stands now, so faults must be set before this call. The
    // line gets a raw pointer, so a replaced model has to be attached again at once.
    void Start() {
        model_ = std::make_unique<LoggerModel>(config_);
        line_.SetPeer(model_.get());
    }
    // Starts the logger only if there is none yet: a second call in one test talks to the same
    // model, with whatever state the first run left in it. Each call makes a new RetrievalRun but
    // fills the same slots_.
    ResultCode Run(std::uint16_t port = 1) {
        if (!model_)
            Start();
        RetrievalRun run(factory_.value_or(line_.Factory()));
        return run.RetrieveArchives(port, 8, slots_, progress_);
    }
    // The bytes the logger holds for the archive read into row k.
    std::vector<std::uint8_t> Expected(std::size_t k) const {
        // The row is mapped through the current archive number in slots_, so a run must have
        // stored that number first.
        return model_->Archive(*slots_.ArchiveNumberOfRow(k)).File();
    }
    static std::vector<std::uint8_t> Saved(const ArchiveSlot& slot) {
        return {slot.image->Data(), slot.image->Data() + slot.image->UsedLength()};
    }
    void ExpectRowHoldsItsArchive(std::size_t k) {
        // The assertion keeps Saved from dereferencing a missing image; it leaves only this
        // helper, and the calling test goes on.
        ASSERT_TRUE(slots_[k].Readable()) << "row " << k << " result " << slots_[k].result;
        EXPECT_EQ(Saved(slots_[k]), Expected(k)) << "row " << k;
    }

    EmulatorConfig config_;
    // Declared before line_, so it is destroyed after the line that points to it.
    std::unique_ptr<LoggerModel> model_;
    SimulatedLine line_;
    // Replaces the line's own factory when set, so that a test can choose the port handed out for
    // each connection.
    std::optional<PortFactory> factory_;
    ArchiveSlots slots_;
    RecordingProgress progress_;
};

TEST_F(RetrievalRunTest, ReadsAllEightArchivesBackwardsFromTheCurrentOne) {
    config_.currentArchive = 5;
    config_.archives = DefaultDeployments(5);
    ASSERT_EQ(Run(), 0u);
    EXPECT_EQ(slots_.currentArchive, 5);
    for (std::size_t k = 0; k < 8; ++k)
        ExpectRowHoldsItsArchive(k);

    const std::vector<std::string> expectedStart = {"range 0-800",
                                                    "detail ",
                                                    "status Contacting Logger...",
                                                    "status TOVIK R41 Found...",
                                                    "detail Retrieving File #1 of 8",
                                                    "status Reading logger: 41000123",
                                                    "detail Retrieving File #2 of 8"};
    // Without this check a short event list would send the range below past its end.
    ASSERT_GE(progress_.events.size(), expectedStart.size());
    EXPECT_EQ(std::vector<std::string>(progress_.events.begin(),
                                       progress_.events.begin() + expectedStart.size()),
              expectedStart);
    EXPECT_EQ(progress_.events.back(), "status Completed.");
    // Nothing comes between the last archive's detail and the final status: the serial number is
    // not announced again for later archives.
    EXPECT_EQ(progress_.events[progress_.events.size() - 2], "detail Retrieving File #8 of 8");
    // The bar starts at 0 and ends in the last archive's hundred.
    ASSERT_FALSE(progress_.positions.empty());
    EXPECT_EQ(progress_.positions.front(), 0);
    EXPECT_LE(progress_.positions.back(), 800);
    // With 100 positions per archive, the eighth covers 700 to 800.
    EXPECT_GE(progress_.positions.back(), 700);
}

TEST_F(RetrievalRunTest, CurrentArchiveZeroWrapsToSeven) {
    config_.currentArchive = 0;
    config_.archives = DefaultDeployments(0);
    ASSERT_EQ(Run(), 0u);
    // Spelled out because Expected trusts the row mapping: row 1 is (0 - 1 + 8) % 8 = 7.
    const std::uint16_t order[] = {0, 7, 6, 5, 4, 3, 2, 1};
    for (std::size_t k = 0; k < 8; ++k) {
        EXPECT_EQ(*slots_.ArchiveNumberOfRow(k), order[k]);
        ExpectRowHoldsItsArchive(k);
    }
}

TEST_F(RetrievalRunTest, FailuresBeforeAnyArchiveTouchNoSlot) {
    slots_[2].result = 99;  // a mark that must survive
    struct Case {
        const char* name;
        void (*setUp)(EmulatorConfig&);
        std::uint16_t port;
        ResultCode code;
        bool attached = true;
    };
    const Case cases[] = {
        {"no port selected", [](EmulatorConfig&) {}, 0, rc::kPortFailed},
        {"nothing attached", [](EmulatorConfig&) {}, 1, rc::kNoIdentification, false},
        {"a logger that never wakes", [](EmulatorConfig& c) { c.faults.neverWake = true; }, 1,
         rc::kNotQuiet},
        {"not a type 8 logger", [](EmulatorConfig& c) { c.faults.identDeviceType = 7; }, 1,
         rc::kWrongDevice},
    };
    for (const Case& c : cases) {
        config_ = EmulatorConfig{};
        c.setUp(config_);
        // Called for each case, since Run keeps an existing model and would miss the new faults.
        // It also attaches the model, so detaching has to come after it.
        Start();
        if (!c.attached)
            line_.SetPeer(nullptr);
        // Drops the earlier cases' events, so the last one checked below belongs to this case.
        progress_ = RecordingProgress{};
        EXPECT_EQ(Run(c.port), c.code) << c.name;
        EXPECT_EQ(slots_[2].result, 99u) << c.name;
        for (std::size_t k = 0; k < 8; ++k)
            EXPECT_FALSE(slots_[k].image) << c.name;
        EXPECT_NE(progress_.events.back(), "status Completed.") << c.name;
    }
}

TEST_F(RetrievalRunTest, HeaderFailureInTheMiddleLeavesTheRunGoingOn) {
    // Bit n of the mask spoils the header of archive n.
    config_.faults.wrongHeaderChecksum = 1u << 1;  // archive 1 is row 2 when 3 is current
    // A failed row in the middle does not show in the run's result; only the slot tells of it.
    ASSERT_EQ(Run(), 0u);
    EXPECT_EQ(slots_[2].result, rc::kHeaderChecksum);
    for (std::size_t k : {0, 1, 3, 4, 5, 6, 7})
        ExpectRowHoldsItsArchive(k);
    const ArchiveListTexts texts = FillArchiveList(slots_);
    EXPECT_EQ(texts.rows[2].cells[0], "Error: 7");
    EXPECT_EQ(*texts.serialText, "Serial Number: 41000123");
}

TEST_F(RetrievalRunTest, TheLastArchiveFailingIsTheRunsResult) {
    // Bit 4 is archive 4, and (3 - 4 + 8) % 8 gives row 7.
    config_.faults.wrongHeaderChecksum = 1u << 4;  // row 7 when 3 is current
    EXPECT_EQ(Run(), rc::kHeaderChecksum);
    EXPECT_EQ(slots_[7].result, rc::kHeaderChecksum);
    for (std::size_t k = 0; k < 7; ++k)
        ExpectRowHoldsItsArchive(k);
    // The closing status appears even though the run returns an error, so it is no sign of
    // success.
    EXPECT_EQ(progress_.events.back(), "status Completed.");
}

// Every block checked, then no answer to the goodbye: the archive is read, for the run as
// for its row, down to the last one.
TEST_F(RetrievalRunTest, AnUnansweredGoodbyeTakesNoArchiveBack) {
    config_.faults.noGoodbye = true;
    ASSERT_EQ(Run(), 0u);
    for (std::size_t k = 0; k < 8; ++k) {
        ExpectRowHoldsItsArchive(k);
        EXPECT_EQ(slots_[k].read.check, CopyCheck::kEveryBlock) << "row " << k;
    }
    EXPECT_EQ(progress_.events.back(), "status Completed.");
    // Read again on its own, the last row comes back read, not failed.
    slots_[7] = ArchiveSlot{};
    // The slot was emptied first, so row 7 can pass only on what this retry reads. slots_ still
    // holds the current archive number that Expected needs.
    RetrievalRun run(line_.Factory());
    EXPECT_EQ(run.RetryArchive(1, 7, slots_, progress_), 0u);
    ExpectRowHoldsItsArchive(7);
}

TEST_F(RetrievalRunTest, ConnectFailingForTheFifthArchiveStopsTheRun) {
    // Marks the rows that must stay untouched, the one whose connection fails included.
    for (std::size_t k = 4; k < 8; ++k)
        slots_[k].result = 99;
    Start();
    SimulatedLine dead;
    dead.RefusePort(1);
    int made = 0;
    // The probe's port is the first made, the sessions' ports follow.
    factory_ = PortFactory([&] { return ++made == 6 ? dead.Factory()() : line_.Factory()(); });
    EXPECT_EQ(Run(), rc::kPortFailed);
    for (std::size_t k = 0; k < 4; ++k)
        ExpectRowHoldsItsArchive(k);
    for (std::size_t k = 4; k < 8; ++k) {
        EXPECT_EQ(slots_[k].result, 99u);
        EXPECT_FALSE(slots_[k].image);
    }
}

TEST_F(RetrievalRunTest, CurrentArchiveOutsideTheEightIsAMalformedAnswer) {
    config_.currentArchive = 9;
    EXPECT_EQ(Run(), rc::kMalformed);
    // Unlike failures before the logger is identified, this one is also written to row 0.
    EXPECT_EQ(slots_[0].result, rc::kMalformed);
    EXPECT_FALSE(slots_[0].image);
}

TEST_F(RetrievalRunTest, RetryReadsOnlyTheFailedArchiveAgain) {
    config_.faults.corruptBlock = 2;
    config_.faults.corruptArchive = 2;  // row 1
    ASSERT_EQ(Run(), 0u);
    ASSERT_EQ(slots_[1].result, rc::kBlockChecksum);
    // The same image address after the retry shows that row 0 was not replaced, which equal bytes
    // alone would not.
    const LoggerImage* untouched = slots_[0].image.get();

    RetrievalRun run(line_.Factory());
    EXPECT_EQ(run.RetryArchive(1, 1, slots_, progress_), 0u);
    ExpectRowHoldsItsArchive(1);
    EXPECT_EQ(slots_[0].image.get(), untouched);
}

TEST_F(RetrievalRunTest, ASecondRunReplacesAnEarlierError) {
    config_.faults.corruptBlock = 2;
    config_.faults.corruptArchive = 2;
    ASSERT_EQ(Run(), 0u);
    ASSERT_EQ(slots_[1].result, rc::kBlockChecksum);
    // The same model is used again, and the test relies on the spoilt block not recurring in this
    // second run.
    ASSERT_EQ(Run(), 0u);
    ExpectRowHoldsItsArchive(1);
    // The list is rebuilt from the slots, so a leftover error code in row 1 would show here.
    EXPECT_FALSE(FillArchiveList(slots_).rows[1].failed);
}

}  // namespace
}  // namespace vs
