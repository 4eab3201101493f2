// Stopping the recording on the emulated logger: it stops, the line is left at 1200 baud and
// closed, and the archives stay readable; a logger that cannot be reached says why.
#include "workflow/stop_recording.h"

#include <gtest/gtest.h>

#include "emulator/logger_model.h"
#include "link/simulated_link.h"
#include "workflow/retrieval_run.h"

namespace vs {
namespace {

TEST(StopRecording, StopsTheLoggerAndKeepsItsArchives) {
    const EmulatorConfig config;
    LoggerModel logger(config);
    SimulatedLine line(&logger);
    ASSERT_TRUE(logger.Recording());
    EXPECT_EQ(StopRecording(line.Factory(), 1).result, rc::kOk);
    EXPECT_FALSE(logger.Recording());
    EXPECT_FALSE(line.HasOpenLink());
    EXPECT_EQ(logger.Baud(), 1200u);

    ArchiveSlots slots;
    NoProgress quiet;
    RetrievalRun run(line.Factory());
    EXPECT_EQ(run.RetrieveArchives(1, 8, slots, quiet), rc::kOk);
    for (std::size_t k = 0; k < kArchiveSlotCount; ++k)
        EXPECT_TRUE(slots[k].Readable()) << k;
}

TEST(StopRecording, ALoggerThatDoesNotAnswerIsNotStopped) {
    SimulatedLine line(nullptr);
    EXPECT_NE(StopRecording(line.Factory(), 1).result, rc::kOk);
    EXPECT_FALSE(line.HasOpenLink());
}

}  // namespace
}  // namespace vs
