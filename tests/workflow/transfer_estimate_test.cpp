// The time left of a retrieval, from what the run has measured: the arithmetic on a clock of
// the test's own (also across the wrap of the 32-bit count), then a whole run on the
// simulated line, whose virtual clock says exactly when the run really ended.
#include "workflow/transfer_estimate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "emulator/logger_model.h"
#include "link/simulated_link.h"
#include "workflow/retrieval_run.h"

namespace vs {
namespace {

struct EstimateCase {
    const char* name;
    // Feeds the estimator; `at` turns a time of the case into a reading of the clock.
    std::function<void(TransferEstimator&, const std::function<std::uint32_t(std::uint32_t)>& at)>
        feed;
    std::uint64_t bytesToCome;
    std::uint32_t sessionsToBegin;
    std::uint64_t received;
    std::optional<double> bytesPerSecond;
    std::optional<std::int64_t> leftMs;
};

// A first session: 2 s of exchanges, then 4000 bytes at one a millisecond, then 1 s more.
void FirstSession(TransferEstimator& e, const std::function<std::uint32_t(std::uint32_t)>& at) {
    e.SessionBegun(at(0));
    e.DataBegun(at(2000));
    e.DataReceived(at(6000), 4000);
    e.DataEnded(at(6000));
    e.SessionEnded(at(7000));
}

TEST(TransferEstimatorTest, DataAtItsRateAndEverySessionsExchanges) {
    const EstimateCase cases[] = {
        {"under a second of data: no estimate yet",
         [](TransferEstimator& e, const auto& at) {
             e.SessionBegun(at(0));
             e.DataBegun(at(2000));
             e.DataReceived(at(2900), 900);
         },
         3100, 0, 900, std::nullopt, std::nullopt},
        // The rest of this archive and three more at 1 B/ms, and three more sessions' worth of
        // the 2 s this one has spent on its exchanges so far.
        {"first archive: its own exchanges stand for every session's",
         [](TransferEstimator& e, const auto& at) {
             e.SessionBegun(at(0));
             e.DataBegun(at(2000));
             e.DataReceived(at(4000), 2000);
         },
         2000 + 3 * 4000, 3, 2000, 1000.0, 14000 + 3 * 2000},
        // A whole session took 3 s of exchanges; the second has had 2 s of them so far.
        {"second archive: a whole session's exchanges, the rest of this one's to come",
         [](TransferEstimator& e, const auto& at) {
             FirstSession(e, at);
             e.SessionBegun(at(7000));
             e.DataBegun(at(9000));
             e.DataReceived(at(10000), 1000);
         },
         3000 + 2 * 4000, 2, 5000, 1000.0, 11000 + 2 * 3000 + 1000},
        {"between sessions", [](TransferEstimator& e, const auto& at) { FirstSession(e, at); },
         2 * 4000, 2, 4000, 1000.0, 8000 + 2 * 3000},
        {"a session without data (an archive already saved) counts its exchanges",
         [](TransferEstimator& e, const auto& at) {
             FirstSession(e, at);
             e.SessionBegun(at(7000));
             e.SessionEnded(at(8000));
         },
         4000, 1, 4000, 1000.0, 4000 + 2000},
        {"the last session's goodbye: only what is left of it",
         [](TransferEstimator& e, const auto& at) {
             FirstSession(e, at);
             e.SessionBegun(at(7000));
             e.DataBegun(at(9000));
             e.DataReceived(at(13000), 4000);
             e.DataEnded(at(13000));
             e.DataReceived(at(13500), 0);
         },
         0, 0, 8000, 1000.0, 500},
    };
    // The same run with the clock about to wrap: the readings' differences are what counts.
    for (const std::uint32_t origin : {1u, 0xFFFFF000u}) {
        for (const EstimateCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", clock from " + std::to_string(origin));
            TransferEstimator estimator;
            c.feed(estimator, [origin](std::uint32_t ms) { return origin + ms; });
            const TransferEstimate estimate = estimator.Estimate(c.bytesToCome, c.sessionsToBegin);
            EXPECT_EQ(estimate.bytesReceived, c.received);
            EXPECT_EQ(estimate.bytesPerSecond, c.bytesPerSecond);
            EXPECT_EQ(estimate.leftMs, c.leftMs);
        }
    }
}

TEST(TransferEstimatorTest, DisplaysCountDownToZeroBetweenReports) {
    TransferEstimate estimate;
    EXPECT_EQ(estimate.LeftAfter(100), std::nullopt);
    estimate.leftMs = 500;
    EXPECT_EQ(estimate.LeftAfter(0), 500);
    EXPECT_EQ(estimate.LeftAfter(200), 300);
    EXPECT_EQ(estimate.LeftAfter(900), 0);
    EXPECT_EQ(estimate.LeftAfter(-50), 500);  // a clock read before the report came
}

// Every report with the line's clock at the moment it was made.
class TimedProgress : public NoProgress {
public:
    explicit TimedProgress(SimulatedLine& line) : line_(line) {}
    void SetTransfer(const TransferEstimate& transfer) override {
        reports.push_back({line_.Ticks(), transfer});
    }
    struct Report {
        std::uint32_t ticks;
        TransferEstimate transfer;
    };
    std::vector<Report> reports;

private:
    SimulatedLine& line_;
};

// A whole run of the logger `config` describes, paced and 15 ms slow to answer: its reports
// and the tick at which it ended.
struct PacedRun {
    std::vector<TimedProgress::Report> reports;
    std::uint32_t end = 0;
};
PacedRun RunPaced(EmulatorConfig config) {
    config.pace = true;
    config.latencyUs = 15000;
    LoggerModel logger(config);
    SimulatedLine line(&logger);
    TimedProgress progress(line);
    RetrievalRun run(line.Factory());
    ArchiveSlots slots;
    EXPECT_EQ(run.RetrieveArchives(1, 8, slots, progress), rc::kOk);
    return {progress.reports, line.Ticks()};
}

// A logger that takes 15 ms before every answer, with eight full memories: the exchanges
// around each block cost a third of its time, and each session spends seconds on waking,
// identifying and changing speed, so that the data alone would take a fifth of the run at the
// line's rate. The run's estimate of its own end holds within 1 % once one archive has been
// read, and within 8 % from the first second of data on.
TEST(TransferEstimatorTest, ARunOnTheSimulatedLineEndsWhenItsEstimateSaid) {
    EmulatorConfig config;
    for (DeploymentConfig& archive : config.archives) {
        archive.wrapped = true;
        archive.wrapCount = 2;
    }
    const PacedRun progress = RunPaced(config);
    const std::uint32_t end = progress.end;

    ASSERT_FALSE(progress.reports.empty());
    std::uint64_t received = 0;
    std::size_t estimates = 0;
    for (const TimedProgress::Report& report : progress.reports) {
        EXPECT_GE(report.transfer.bytesReceived, received);
        received = report.transfer.bytesReceived;
        if (!report.transfer.leftMs)
            continue;
        ++estimates;
        const double predicted = report.ticks + static_cast<double>(*report.transfer.leftMs);
        // Until the first session has said goodbye, its goodbye is the one thing not measured.
        const double tolerance = received >= config.memorySize ? 0.01 : 0.08;
        EXPECT_NEAR(predicted, end, tolerance * end)
            << "at " << report.ticks << " ms with " << received << " bytes in";
        // Measured, not the line's 5760 bytes a second at 57600 baud.
        EXPECT_LT(*report.transfer.bytesPerSecond, 5760.0 * 0.8);
    }
    EXPECT_GT(estimates, progress.reports.size() / 2);
    EXPECT_EQ(received, 8u * config.memorySize);  // every byte of eight full memories
    EXPECT_EQ(progress.reports.back().transfer.leftMs, 0);
}

// Archives of differing lengths, most ending well before the end of the memory: the ones
// still to come are taken to be as long as those read so far, not as long as the memory.
TEST(TransferEstimatorTest, ArchivesToComeAreAsLongAsThoseReadSoFar) {
    const PacedRun progress = RunPaced(EmulatorConfig{});
    const double end = progress.end;
    std::size_t checked = 0;
    for (const TimedProgress::Report& report : progress.reports) {
        // From the middle of the run on, half the archives have been seen.
        if (!report.transfer.leftMs || report.ticks < end / 2)
            continue;
        ++checked;
        const double predicted = report.ticks + static_cast<double>(*report.transfer.leftMs);
        EXPECT_NEAR(predicted, end, 0.15 * end) << "at " << report.ticks << " ms";
    }
    EXPECT_GT(checked, 0u);
}

}  // namespace
}  // namespace vs
