#include "archive/archive_series.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "archive/stored_measurements.h"
#include "image/archive_builder.h"
#include "support/image_fixtures.h"

namespace vs {
namespace {

TEST(ArchiveSeries, LeavesOutTheEmptySlotAndFindsSamplesByTime) {
    ArchivePlan plan;  // the preset puts the battery on the slot that archives leave empty
    plan.channelEnable = 0x0F;
    plan.interval = 3;  // 1.5 s: every other sample lies on a half second
    plan.samples = test::SampleBytes(10, 4);
    auto image = test::LoadBuilt(BuildArchive(plan));
    ASSERT_NE(image, nullptr);
    const ArchiveSeries series(*image);
    EXPECT_EQ(series.SeriesCount(), StoredMeasurements(*image).size());
    for (std::size_t s = 0; s < series.SeriesCount(); ++s)
        EXPECT_EQ(std::count(series.Info(s).inputs.begin(), series.Info(s).inputs.end(), 4), 0);

    const double t0 = series.Times()[0];
    EXPECT_EQ(series.Times()[1] - t0, 1.5);
    const struct {
        double from, to;
        std::uint32_t first, end;
    } cases[] = {{t0, t0 + 3, 0, 3},          // both ends included
                 {t0 + 0.1, t0 + 2.9, 1, 2},  // between samples
                 {t0 - 100, t0 - 1, 0, 0},    // before the archive
                 {t0 + 1000, t0 + 2000, 10, 10}};
    for (const auto& c : cases) {
        const SampleRange range = series.Between(c.from, c.to);
        EXPECT_EQ(range.first, c.first) << c.from - t0;
        EXPECT_EQ(range.end, c.end) << c.from - t0;
    }
}

}  // namespace
}  // namespace vs
