// The logger records on: samples go where the marker was until the memory is full; a memory
// in wrap mode then goes round its ring. Each memory is one a reader accepts, holding exactly
// the deployment's samples from the oldest kept to the newest.
#include "emulator/recording.h"

#include <gtest/gtest.h>

#include "archive/copy_extension.h"
#include "emulator/logger_archives.h"
#include "emulator/sample_curves.h"
#include "support/image_fixtures.h"

namespace vs {
namespace {

struct Current {
    BuiltArchive archive;
    DeploymentConfig deployment;
};

// The default logger's current deployment (three channels in 16 KB), wrapped or not.
Current CurrentDeployment(bool wrapped) {
    EmulatorConfig config;
    DeploymentConfig& d = config.archives[config.currentArchive];
    d.wrapped = wrapped;
    d.wrapCount = 2;
    d.wrapMarkerSlot = 1200;
    return {BuildArchive(DeploymentPlan(config, config.currentArchive)), d};
}

constexpr std::uint32_t kSlots = (16384 - 244) / 3;

// The image holds the deployment's samples RecordedSamples - PointCount to RecordedSamples - 1.
void ExpectTheDeploymentsNewestSamples(const Current& c) {
    ResultCode loaded = 1;
    const auto image = test::LoadBuilt(c.archive, &loaded);
    ASSERT_EQ(loaded, rc::kOk);
    EXPECT_EQ(image->IndexOffset() + image->PointCount(), RecordedSamples(c.archive));
    for (std::uint32_t i : {0u, image->PointCount() / 2, image->PointCount() - 1}) {
        const auto bytes = image->SampleBytes(i);
        EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()),
                  GenerateSamples(c.deployment, image->IndexOffset() + i, 1))
            << "sample " << i;
    }
    const std::uint32_t usedBlocks = (c.archive.usedLength + 255) / 256 - 1;
    EXPECT_EQ(c.archive.memory[196], std::min(usedBlocks, 255u));
}

TEST(Recording, AppendsWhereTheMarkerWasAndStopsWhenFullWithoutWrapMode) {
    Current c = CurrentDeployment(false);
    const auto before = test::LoadBuilt(c.archive);
    ASSERT_EQ(RecordedSamples(c.archive), 900u);

    EXPECT_EQ(RecordSamples(c.archive, c.deployment, 100), 100u);
    ExpectTheDeploymentsNewestSamples(c);
    EXPECT_TRUE(ExtendsCopy(*before, *test::LoadBuilt(c.archive)));

    EXPECT_EQ(RecordSamples(c.archive, c.deployment, 100000), kSlots - 1 - 1000);
    EXPECT_EQ(RecordedSamples(c.archive), kSlots - 1);
    EXPECT_EQ(RecordSamples(c.archive, c.deployment, 1), 0u);  // full: recording has stopped
    ExpectTheDeploymentsNewestSamples(c);
}

TEST(Recording, InWrapModeGoesRoundTheRingCountingTheRounds) {
    // First time round with wrap mode on (the launch asked for it), then over the edge.
    Current c = CurrentDeployment(false);
    c.archive.memory[193] |= 0x80;
    EXPECT_EQ(RecordSamples(c.archive, c.deployment, kSlots), kSlots);
    EXPECT_EQ(c.archive.memory[242] << 8 | c.archive.memory[243], 1);
    ExpectTheDeploymentsNewestSamples(c);

    // A full ring a round further on: the same marker slot, one more round.
    Current w = CurrentDeployment(true);
    const std::uint32_t marker = w.archive.endMarker;
    EXPECT_EQ(RecordSamples(w.archive, w.deployment, kSlots), kSlots);
    EXPECT_EQ(w.archive.endMarker, marker);
    EXPECT_EQ(w.archive.memory[242] << 8 | w.archive.memory[243], 3);
    EXPECT_EQ(w.deployment.wrapCount, 3);
    ExpectTheDeploymentsNewestSamples(w);
    EXPECT_EQ(RecordSamples(w.archive, w.deployment, 7), 7u);
    EXPECT_EQ(w.archive.endMarker, marker + 7 * 3);
    ExpectTheDeploymentsNewestSamples(w);
}

}  // namespace
}  // namespace vs
