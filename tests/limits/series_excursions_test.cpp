// A logger's series as the limits see it: one run per deployment, whatever copies its rows
// came from, so that an excursion is one across the seam of two copies and two across the gap
// between deployments.
#include <gtest/gtest.h>

#include "archive/table_samples.h"
#include "limits/excursions.h"
#include "support/image_fixtures.h"

namespace vs {
namespace {

// One channel whose values are its sample bytes: 10, except 200 at samples `from` to `to`.
std::unique_ptr<LoggerImage> Deployment(std::uint16_t number, std::uint32_t start,
                                        std::uint32_t from, std::uint32_t to) {
    ArchivePlan plan;
    plan.deployment = number;
    plan.startTime = start;
    plan.channelEnable = 0x01;
    plan.interval = 120;  // a minute
    plan.layoutBlock = test::RawByteLayoutBlock();
    for (std::uint32_t k = 0; k < 100; ++k)
        plan.samples.push_back(k >= from && k < to ? 200 : 10);
    return test::LoadBuilt(BuildArchive(plan));
}

TEST(SeriesExcursions, OneRunPerDeploymentAcrossItsCopies) {
    const auto first = Deployment(1, 600000000, 40, 60);
    const auto second = Deployment(2, 600086400, 0, 10);  // a day later, outside at once
    SampleTable table;
    table.deploymentColumn = true;
    table.columns = {TableColumn{MeasurementLabels(*first).at(0)}};
    table.deployments.resize(2);
    table.deployments[0].interval = 120;
    table.deployments[1].interval = 120;
    table.columnMaps = {{0}};
    // The first deployment's rows from two copies, meeting inside the excursion.
    table.runs = {{first.get(), 0, 0, 50, 0, 0},
                  {first.get(), 0, 50, 100, 50, 0},
                  {second.get(), 1, 0, 100, 0, 0}};

    const TableSamples samples = SamplesOfTable(table);
    ASSERT_EQ(samples.runs.size(), 2u);
    EXPECT_EQ(samples.runs[0].end, 100u);
    EXPECT_EQ(samples.runs[1].interval, 60);
    const LimitFigures f = EvaluateLimit(samples.Timeline(), samples.values[0], {0, 200},
                                         MeasurementLimit{std::nullopt, 100.0});
    ASSERT_EQ(f.excursions.size(), 2u);
    EXPECT_EQ(f.excursions[0].duration, 20 * 60);
    EXPECT_EQ(f.excursions[1].firstSample, 100u);
    EXPECT_EQ(f.within + f.above, 200 * 60);  // the day between is no time
}

}  // namespace
}  // namespace vs
