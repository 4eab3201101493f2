// Why a run stopped, in the words both front ends show: a port that did not open says why, a
// port that opened but refused a speed says that alone.
#include <gtest/gtest.h>

#include "link/open_error.h"
#include "workflow/run_explanation.h"

namespace vs {
namespace {

TEST(RunExplanationTest, SaysWhatStoppedTheRun) {
    constexpr std::uint16_t kMissing = 41;
    constexpr std::uint16_t kOpened = 42;
    SetLastOpenError(kMissing, {OpenFailure::kNoSuchDevice, ENOENT, "/dev/ttyUSB7", ""});
    SetLastOpenError(kOpened, PortOpenError{});
    const struct {
        const char* name;
        ResultCode code;
        std::uint16_t port;
        const char* expected;
    } cases[] = {
        {"the device is missing", rc::kPortFailed, kMissing,
         "no such device: /dev/ttyUSB7 (is the adapter plugged in?)"},
        {"the port opened, a speed was refused", rc::kPortFailed, kOpened,
         "the port opened, but its line speed cannot be set"},
        {"a line fault", rc::kBlockChecksum, kOpened, "a block checksum mismatch"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExplainRunResult(c.code, c.port), c.expected);
    }
}

}  // namespace
}  // namespace vs
