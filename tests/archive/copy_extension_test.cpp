// A later read may replace a copy saved while the deployment was being recorded only when it
// holds every sample of that copy, byte for byte, at the same place of the deployment.
#include "archive/copy_extension.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/image_fixtures.h"

namespace vs {
namespace {

constexpr std::uint32_t kMemory = 16384;
constexpr std::uint8_t kChannels = 0x07;

ArchivePlan Recorded(std::size_t samples) {
    ArchivePlan plan = test::UnwrappedPlan(kMemory, kChannels, samples);
    plan.usedBlocks = static_cast<std::uint8_t>((244 + samples * 3 + 1) / 256);
    return plan;
}

struct ExtensionCase {
    const char* name;
    ArchivePlan copy;
    ArchivePlan later;
    std::function<void(std::vector<std::uint8_t>&)> spoilLater;  // on the later file's bytes
    bool extends;
};

class CopyExtension : public ::testing::TestWithParam<ExtensionCase> {};

TEST_P(CopyExtension, HoldsTheCopysSamplesOrNot) {
    const ExtensionCase& c = GetParam();
    const auto copy = test::LoadBuilt(BuildArchive(c.copy));
    std::vector<std::uint8_t> laterBytes = BuildArchive(c.later).File();
    if (c.spoilLater)
        c.spoilLater(laterBytes);
    ResultCode loaded = rc::kOk;
    const auto later = test::LoadBytes(laterBytes, &loaded);
    ASSERT_EQ(loaded, rc::kOk);
    EXPECT_EQ(ExtendsCopy(*copy, *later), c.extends);
}

ArchivePlan With(ArchivePlan plan, const std::function<void(ArchivePlan&)>& change) {
    change(plan);
    return plan;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CopyExtension,
    ::testing::Values(
        ExtensionCase{"Identical", Recorded(100), Recorded(100), nullptr, true},
        ExtensionCase{"RecordedOn", Recorded(100), Recorded(400), nullptr, true},
        ExtensionCase{"Shorter", Recorded(400), Recorded(100), nullptr, false},
        ExtensionCase{"AnOldSampleDiffers", Recorded(100), Recorded(400),
                      [](std::vector<std::uint8_t>& b) { b[244 + 3 * 50 + 1] ^= 0x01; }, false},
        ExtensionCase{"AnotherDeployment", Recorded(100),
                      With(Recorded(400), [](ArchivePlan& p) { p.deployment = 2; }), nullptr,
                      false},
        ExtensionCase{"AnotherStart", Recorded(100),
                      With(Recorded(400), [](ArchivePlan& p) { p.startTime += 1; }), nullptr,
                      false},
        ExtensionCase{"AnotherLogger", Recorded(100),
                      With(Recorded(400), [](ArchivePlan& p) { p.serialNumber += 1; }), nullptr,
                      false},
        ExtensionCase{"SameRing", test::WrappedPlan(kMemory, kChannels, 2, 100),
                      test::WrappedPlan(kMemory, kChannels, 2, 100), nullptr, true},
        // The ring went on: the copy's oldest samples are overwritten in the later read.
        ExtensionCase{"RingMovedOn", test::WrappedPlan(kMemory, kChannels, 2, 100),
                      test::WrappedPlan(kMemory, kChannels, 2, 150), nullptr, false},
        ExtensionCase{"WrapCountRose", test::WrappedPlan(kMemory, kChannels, 1, 100),
                      test::WrappedPlan(kMemory, kChannels, 2, 100), nullptr, false},
        ExtensionCase{"FirstTimeRound", Recorded(100), test::WrappedPlan(kMemory, kChannels, 1, 0),
                      nullptr, false}),
    [](const ::testing::TestParamInfo<ExtensionCase>& info) { return info.param.name; });

// A ring saved without its end marker is read without samples, since none can be placed: no
// other read proves that it holds that copy's bytes, only the very same bytes do.
TEST(CopyExtensionOfARingWithoutMarker, IsOnlyItsOwnBytes) {
    const ArchivePlan plan = test::WrappedPlan(kMemory, kChannels, 1, 0);
    BuiltArchive unmarked = BuildArchive(plan);
    unmarked.memory[unmarked.endMarker] = 0x11;
    const auto copy = test::LoadBuilt(unmarked);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->EndMarkerPlacement(), MarkerPlacement::kMissing);
    EXPECT_FALSE(ExtendsCopy(*copy, *test::LoadBuilt(BuildArchive(plan))));
    EXPECT_TRUE(ExtendsCopy(*copy, *test::LoadBuilt(unmarked)));
}

}  // namespace
}  // namespace vs
