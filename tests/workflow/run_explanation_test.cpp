// Why a run stopped, in the words both front ends show: a port that did not open says why, a
// port that opened but refused a speed says that alone.
#include <gtest/gtest.h>

#include "link/simulated_link.h"
#include "workflow/retrieval_run.h"
#include "workflow/run_explanation.h"

namespace vs {
namespace {

TEST(RunExplanationTest, SaysWhatStoppedTheRun) {
    const PortOpenError missing{OpenFailure::kNoSuchDevice, ENOENT, "/dev/ttyUSB7", ""};
    const PortOpenError opened;
    const struct {
        const char* name;
        ResultCode code;
        PortOpenError open;
        const char* expected;
    } cases[] = {
        {"the device is missing", rc::kPortFailed, missing,
         "no such device: /dev/ttyUSB7 (is the adapter plugged in?)"},
        {"the port opened, a speed was refused", rc::kPortFailed, opened,
         "the port opened, but its line speed cannot be set"},
        {"a line fault", rc::kBlockChecksum, opened, "a block checksum mismatch"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExplainRunResult(c.code, c.open), c.expected);
    }
}

// The words come from the run's own port: a run on a missing device and a run whose driver
// refuses the line speed, side by side on the same port number.
TEST(RunExplanationTest, EachRunExplainsItsOwnPort) {
    const PortFactory missing;
    missing.Directory().SetDevice(1, "/dev/vaultscan-no-such-device");
    SimulatedLine line;
    line.RefuseSpeed(1200);

    RetrievalRun gone(missing);
    RetrievalRun refused(line.Factory());
    ArchiveSlots slots;
    NoProgress progress;
    ASSERT_EQ(gone.RetrieveArchives(1, 8, slots, progress), rc::kPortFailed);
    ASSERT_EQ(refused.RetrieveArchives(1, 8, slots, progress), rc::kPortFailed);
    EXPECT_EQ(ExplainRunResult(rc::kPortFailed, gone.LastOpenError()),
              "no such device: /dev/vaultscan-no-such-device (is the adapter plugged in?)");
    EXPECT_EQ(ExplainRunResult(rc::kPortFailed, refused.LastOpenError()),
              "the port opened, but its line speed cannot be set");
}

}  // namespace
}  // namespace vs
