// Preparing and sending the next deployment: the changes a header takes or refuses, and the
// relaunch against the emulated logger, which must send nothing unless it still runs the
// deployment that was saved.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "emulator/logger_model.h"
#include "image/archive_builder.h"
#include "link/simulated_link.h"
#include "support/image_fixtures.h"
#include "workflow/relaunch.h"
#include "workflow/retrieval_run.h"

namespace vs::test {
namespace {

// Builds the header that the cases change. Wrap mode is turned on so that a test can see it kept
// first and switched off later. The default 0x07 sets bits 0 to 2, so a request for channel 3 has
// to be refused.
std::unique_ptr<LoggerImage> Header(std::uint8_t configChannels = 0x07) {
    ArchivePlan plan = UnwrappedPlan(16384, 0x03, 10);
    plan.configChannels = configChannels;
    plan.wrapMode = true;
    return LoadBuilt(BuildArchive(plan));
}

TEST(LaunchChangesTest, EachChangeGoesIntoTheHeaderAndTheRestIsKept) {
    // A fixed time keeps the start and delay sums independent of the clock.
    const std::time_t now = 1800000000;
    auto image = Header();
    const std::uint32_t interval = image->Interval();
    LaunchChanges changes;
    changes.description = "Reservoir 2027";
    // Delays count half seconds, so 7200 is one hour.
    changes.delayHalfSeconds = 7200;
    changes.channels = 0x05;
    ASSERT_EQ(ApplyLaunchChanges(*image, changes, now), "");
    EXPECT_STREQ(image->Description(), "Reservoir 2027");
    EXPECT_EQ(image->StartDelay(), 7200u);
    EXPECT_EQ(image->ChannelFlags() & 0x0F, 0x05);
    EXPECT_EQ(image->Interval(), interval);
    EXPECT_TRUE(image->WrapMode());
    EXPECT_EQ(image->WrapCount(), 0);

    // Clearing the changes leaves the earlier fields unset, so the second call, on the same image,
    // carries only the interval, the wrap mode and the start.
    changes = {};
    changes.intervalHalfSeconds = 3;
    changes.wrap = false;
    changes.start = now + 3600;
    ASSERT_EQ(ApplyLaunchChanges(*image, changes, now), "");
    EXPECT_EQ(image->Interval(), 3u);
    EXPECT_FALSE(image->WrapMode());
    // The start becomes the delay that reaches it once the upload is over.
    EXPECT_EQ(image->StartDelay(), 2u * (3600 - kLaunchLeadSeconds));
    // Preparing at the same time adds the lead back: now, plus the lead, plus a delay of 3600 s
    // less the lead, gives the requested start exactly.
    image->PrepareRelaunch(kLaunchLeadSeconds, now);
    EXPECT_EQ(image->StartTime(), now + 3600);
}

TEST(LaunchChangesTest, ChangesTheHeaderCannotTakeAreRefused) {
    const std::time_t now = 1800000000;
    struct Case {
        const char* name;
        std::function<void(LaunchChanges&)> change;
        const char* problem;  // part of the message
    };
    // Channels 0x09 asks for bits 0 and 3, and bit 3 is not in the header's 0x07. The start cases
    // lie one second before now, one second short of the lead, and 9,000,000 s ahead, which is
    // about 18,000,000 half seconds.
    const Case cases[] = {
        {"channel not fitted", [](auto& c) { c.channels = 0x09; }, "no channel 3"},
        {"start passed", [&](auto& c) { c.start = now - 1; }, "start time has passed"},
        {"start within the lead", [&](auto& c) { c.start = now + kLaunchLeadSeconds - 1; },
         "start time"},
        {"start beyond the longest delay", [&](auto& c) { c.start = now + 9000000; },
         "longest start delay"},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh header, so none depends on what an earlier one did to it.
        auto image = Header();
        LaunchChanges changes;
        c.change(changes);
        EXPECT_NE(ApplyLaunchChanges(*image, changes, now).find(c.problem), std::string::npos)
            << c.name;
    }
    // A start exactly at the lead is the earliest one accepted and needs no delay.
    EXPECT_EQ(DelayToStart(now + kLaunchLeadSeconds, now), 0u);
    // The longest delay is odd, so halving it drops the remainder, and the whole seconds doubled
    // again come to one less than the limit.
    EXPECT_EQ(DelayToStart(now + kLaunchLeadSeconds + kLongestStartDelay / 2, now),
              kLongestStartDelay - 1);
}

class RelaunchTest : public ::testing::Test {
protected:
    // The current archive as a `get` would have saved it.
    std::unique_ptr<LoggerImage> Saved() const {
        // This reads the slot that was current at the start. After a relaunch it therefore still
        // gives the replaced deployment, which later checks compare against.
        return LoadBuilt(logger.Archive(config.currentArchive));
    }
    EmulatorConfig config;
    LoggerModel logger{config};
    SimulatedLine line{&logger};
};

TEST_F(RelaunchTest, SendsTheLaunchBytesOfTheChangedHeader) {
    LaunchChanges changes;
    changes.description = "Next";
    const RelaunchResult result =
        Relaunch(line.Factory(), 1, changes, *Saved(), config.currentArchive);
    ASSERT_EQ(result.step, RelaunchResult::Step::kDone) << result.refusal << result.result;
    EXPECT_TRUE(result.reportsLaunch);
    EXPECT_EQ(result.bytesSent, 58u);
    ASSERT_NE(result.sent, nullptr);
    EXPECT_STREQ(result.sent->Description(), "Next");
    const std::uint8_t* h = result.sent->HeaderCopy();
    // Bytes 186 up to but not including 244 are the 58 launch bytes counted above, and the logger
    // must have received exactly these.
    EXPECT_EQ(logger.UploadedParameters(), std::vector<std::uint8_t>(h + 186, h + 244));
    EXPECT_FALSE(line.HasOpenLink());
    EXPECT_EQ(logger.Baud(), 1200u);

    // The logger reports the new deployment in the next archive slot, and a retrieval finds
    // it there, empty, with the deployment it replaced as the next row.
    EXPECT_EQ(result.archiveAfter, (config.currentArchive + 1) % 8);
    ASSERT_NE(result.after, nullptr);
    EXPECT_EQ(result.after->DeploymentNumber(), Saved()->DeploymentNumber() + 1);
    EXPECT_EQ(std::vector<std::uint8_t>(result.after->HeaderCopy() + 186,
                                        result.after->HeaderCopy() + 244),
              logger.UploadedParameters());
    ArchiveSlots slots;
    NoProgress quiet;
    RetrievalRun run(line.Factory());
    // Row 0 is the current archive, now the new deployment, and row 1 the one before it.
    ASSERT_EQ(run.RetrieveArchives(1, 8, slots, quiet), rc::kOk);
    ASSERT_TRUE(slots[0].Readable());
    EXPECT_STREQ(slots[0].image->Description(), "Next");
    EXPECT_EQ(slots[0].image->PointCount(), 0u);
    ASSERT_TRUE(slots[1].Readable());
    EXPECT_EQ(slots[1].image->DeploymentNumber(), Saved()->DeploymentNumber());
}

TEST_F(RelaunchTest, NothingIsSentWhenTheLoggerNoLongerRunsTheSavedDeployment) {
    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> change;
        std::uint16_t archive;
    };
    // The first two cases flip one bit of the saved header, while the third keeps the bytes and
    // passes the next archive number instead.
    const Case cases[] = {
        {"another deployment", [](auto& b) { b[185] ^= 1; }, config.currentArchive},
        {"another logger", [](auto& b) { b[3] ^= 1; }, config.currentArchive},
        {"another archive", [](auto&) {}, static_cast<std::uint16_t>(config.currentArchive + 1)},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes = logger.Archive(config.currentArchive).memory;
        bytes.resize(logger.Archive(config.currentArchive).usedLength);
        c.change(bytes);
        // The flipped bit would upset the checksum, so it is renewed to let the image load and
        // leave the refusal to Relaunch.
        RefreshChecksum(bytes);
        auto saved = LoadBytes(bytes);
        ASSERT_NE(saved, nullptr) << c.name;
        const RelaunchResult result = Relaunch(line.Factory(), 1, {}, *saved, c.archive);
        EXPECT_EQ(result.step, RelaunchResult::Step::kCheck) << c.name;
        EXPECT_FALSE(result.refusal.empty()) << c.name;
        // All cases share one logger, so an upload in an earlier case would show up here as well.
        EXPECT_TRUE(logger.UploadedParameters().empty()) << c.name;
        EXPECT_FALSE(line.HasOpenLink()) << c.name;
    }
}

}  // namespace
}  // namespace vs::test
