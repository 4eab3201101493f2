/*
 * Checks that StoredMeasurements leaves out the measurements that read input slot 4, which is
 * empty because 0x0F enables only channels 0 to 3. For each preset the test decides from the
 * layout's inputs what should be stored, compares, and confirms that whatever was left out has one
 * value in every sample.
 */
#include "archive/stored_measurements.h"

#include <gtest/gtest.h>

#include <string>

#include "image/archive_builder.h"
#include "support/image_fixtures.h"

namespace vs {
namespace {

// Across the preset layouts: a measurement is left out exactly when it reads the empty slot,
// and what is left out really is a constant in every sample.
TEST(StoredMeasurements, PresetsLeaveOutOnlyWhatReadsTheEmptySlot) {
    int leftOut = 0;
    for (int preset = 0; preset <= 6; ++preset) {
        SCOPED_TRACE("preset " + std::to_string(preset));
        ArchivePlan plan;
        plan.preset = preset;
        plan.channelEnable = 0x0F;
        plan.samples = test::SampleBytes(40, 4);
        auto image = test::LoadBuilt(BuildArchive(plan));
        ASSERT_NE(image, nullptr);
        const ChannelLayout* layout = image->Layout();
        ASSERT_NE(layout, nullptr);
        const auto stored = StoredMeasurements(*image);
        // Walks `stored` in step with m, which works only if the indices ascend. A repeated,
        // misplaced or unknown index stops the walk, and the comparison with stored.size() after
        // the loop then fails.
        std::size_t next = 0;
        for (std::uint32_t m = 0; m < layout->MeasurementCount(); ++m) {
            const Measurement& measurement = layout->GetMeasurement(m);
            bool readsSlot4 = false;
            for (std::uint16_t i = 0; i < measurement.inputCount; ++i)
                readsSlot4 = readsSlot4 || measurement.inputChannels.at(i) == 4;
            const bool isStored = next < stored.size() && stored[next] == m;
            EXPECT_EQ(isStored, !readsSlot4) << measurement.quantity;
            if (isStored) {
                ++next;
                continue;
            }
            ++leftOut;
            const float first = image->SampleValue(0, m);
            for (std::uint32_t s = 1; s < image->PointCount(); ++s)
                ASSERT_EQ(image->SampleValue(s, m), first) << measurement.quantity;
        }
        EXPECT_EQ(next, stored.size());
    }
    // Without at least one measurement left out, the constant-value check above would never have
    // run.
    EXPECT_GT(leftOut, 0) << "some preset puts the battery on the empty slot";
}

TEST(StoredMeasurements, AnImageWithoutLayoutHasNone) {
    LoggerImage empty;
    EXPECT_TRUE(StoredMeasurements(empty).empty());
}

}  // namespace
}  // namespace vs
