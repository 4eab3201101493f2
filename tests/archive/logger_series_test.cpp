// One logger's deployments as one series: copies and rings joined so that each sample comes
// once, in time order, under columns that stay the same across channel layouts.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "archive/logger_series.h"
#include "support/image_fixtures.h"

namespace vs::test {
namespace {

// A deployment recording channel 0 under the raw-byte layout: its sample k holds Byte(k), so
// a value tells which sample of the deployment it is.
struct Deployment {
    std::uint32_t serial = 41000123;
    std::uint16_t number = 1;
    std::uint32_t start = 600000000;
    bool ring = false;
};

std::uint8_t Byte(std::uint64_t k) {
    return static_cast<std::uint8_t>(1 + k % 251);
}

float ValueOf(std::uint64_t k) {
    return static_cast<float>(Byte(k));
}

SeriesCopy CopyOf(const LoggerImage& image) {
    SeriesCopy copy;
    copy.image = &image;
    return copy;
}

ArchivePlan PlanOf(const Deployment& d) {
    ArchivePlan plan;
    plan.memorySize = 8192;
    plan.serialNumber = d.serial;
    plan.deployment = d.number;
    plan.startTime = d.start;
    plan.channelEnable = 0x01;
    plan.wrapMode = d.ring;
    plan.layoutBlock = RawByteLayoutBlock();
    return plan;
}

// The ring of an 8192-byte memory of one-byte samples has 7944 slots.
constexpr std::uint32_t kSlots = 7944;

class Copies {
public:
    // The first `count` samples, as read while the deployment was recording.
    void Unwrapped(const Deployment& d, std::uint32_t count) {
        ArchivePlan plan = PlanOf(d);
        for (std::uint32_t k = 0; k < count; ++k)
            plan.samples.push_back(Byte(k));
        Add(plan);
    }
    // The ring filled `wrapCount` times with its end marker at `markerSlot`.
    void Ring(const Deployment& d, std::uint16_t wrapCount, std::uint32_t markerSlot) {
        ArchivePlan plan = PlanOf(d);
        plan.wrapCount = wrapCount;
        plan.wrapMarker = HeaderSizeFor(plan.memorySize) + markerSlot;
        const std::uint64_t first = std::uint64_t{wrapCount - 1u} * kSlots + markerSlot;
        for (std::uint64_t k = first; k < first + kSlots - 1; ++k)
            plan.samples.push_back(Byte(k));
        Add(plan);
    }
    LoggerSeries Series(const SeriesWindow& window = {}) const {
        std::vector<SeriesCopy> copies;
        for (const auto& image : images_)
            copies.push_back(CopyOf(*image));
        return BuildLoggerSeries(copies, window);
    }

    std::vector<std::unique_ptr<LoggerImage>> images_;

private:
    void Add(const ArchivePlan& plan) {
        ResultCode result = rc::kOk;
        images_.push_back(LoadBuilt(BuildArchive(plan), &result));
        ASSERT_EQ(result, rc::kOk);
    }
};

struct Row {
    std::int64_t halfSeconds;
    std::uint16_t deployment;
    std::uint64_t number;
    std::vector<float> values;
};

std::vector<Row> RowsOf(const SampleTable& table) {
    std::vector<Row> rows;
    ForEachRow(table, table.runs, [&](const TableRow& row) {
        rows.push_back({2 * static_cast<std::int64_t>(row.time) + row.halfSecond,
                        table.deployments[row.deployment].deployment,
                        row.number,
                        {row.values.begin(), row.values.end()}});
    });
    return rows;
}

// Every row is the sample its number says, and the rows go forward in time.
void ExpectSamplesInOrder(const std::vector<Row>& rows) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].values.at(0), ValueOf(rows[i].number)) << i;
        if (i > 0) {
            ASSERT_LT(rows[i - 1].halfSeconds, rows[i].halfSeconds) << i;
        }
    }
}

TEST(LoggerSeries, CopiesOfADeploymentGiveEachSampleOnceAndDeploymentsFollowInTime) {
    Copies copies;
    const Deployment later{.number = 2, .start = 600000000 + 100 * 8 + 3600};
    copies.Unwrapped(later, 30);
    copies.Unwrapped({}, 40);  // saved while it was recording
    copies.Unwrapped({}, 100);
    copies.Unwrapped({}, 100);  // the same bytes saved twice
    const LoggerSeries series = copies.Series();

    const SampleTable& table = series.table;
    ASSERT_EQ(table.deployments.size(), 2u);
    EXPECT_EQ(table.deployments[0].deployment, 1);
    EXPECT_EQ(table.deployments[0].points, 100u);
    EXPECT_EQ(table.deployments[1].points, 30u);
    EXPECT_FALSE(table.deployments[0].copiesDisagree);
    EXPECT_TRUE(table.deploymentColumn);
    const std::vector<Row> rows = RowsOf(table);
    ASSERT_EQ(rows.size(), 130u);
    ExpectSamplesInOrder(rows);
    EXPECT_EQ(rows[99].deployment, 1);
    EXPECT_EQ(rows[99].number, 99u);
    EXPECT_EQ(rows[100].deployment, 2);
    EXPECT_EQ(rows[100].number, 0u);
    // The hour between the deployments stays a gap.
    EXPECT_EQ(rows[100].halfSeconds - rows[99].halfSeconds, 2 * (8 + 3600));
}

TEST(LoggerSeries, RingsOfAWrappedMemoryJoinWithoutRepeatsOrHoles) {
    Copies copies;
    const Deployment ring{.ring = true};
    copies.Ring(ring, 2, 1000);  // samples 8944 to 16886
    copies.Ring(ring, 1, 100);   // 100 to 8042
    copies.Ring(ring, 1, 3000);  // 3000 to 10942: the first round, further on
    copies.Unwrapped(ring, 50);  // 0 to 49, before the ring was full
    const std::vector<Row> rows = RowsOf(copies.Series().table);

    ASSERT_EQ(rows.size(), 50u + (16887 - 100));
    ExpectSamplesInOrder(rows);
    // Samples 50 to 99 were overwritten before any copy after the first was read.
    EXPECT_EQ(rows[49].number, 49u);
    EXPECT_EQ(rows[50].number, 100u);
    for (std::size_t i = 51; i < rows.size(); ++i)
        ASSERT_EQ(rows[i].number, rows[i - 1].number + 1) << i;
}

TEST(LoggerSeries, CopiesThatDisagreeOnASampleAreMarked) {
    Copies copies;
    copies.Unwrapped({}, 100);
    ArchivePlan damaged = PlanOf({});
    for (std::uint32_t k = 0; k < 60; ++k)
        damaged.samples.push_back(k == 30 ? 0xFF : Byte(k));
    copies.images_.push_back(LoadBuilt(BuildArchive(damaged)));
    const LoggerSeries series = copies.Series();
    ASSERT_EQ(series.table.deployments.size(), 1u);
    EXPECT_TRUE(series.table.deployments[0].copiesDisagree);
    // The longer copy's bytes are taken.
    ExpectSamplesInOrder(RowsOf(series.table));
}

TEST(LoggerSeries, ColumnsAreKeyedByQuantityUnitAndChannelAcrossLayouts) {
    std::vector<std::unique_ptr<LoggerImage>> images;
    for (const std::uint8_t channels : {0x01, 0x09}) {
        ArchivePlan plan = UnwrappedPlan(16384, channels, 10);
        plan.deployment = channels;
        plan.startTime += channels * 1000;
        images.push_back(LoadBuilt(BuildArchive(plan)));
    }
    ArchivePlan stranger = UnwrappedPlan(16384, 0x01, 10);
    stranger.serialNumber = 42000000;
    images.push_back(LoadBuilt(BuildArchive(stranger)));
    std::vector<SeriesCopy> copies;
    for (const auto& image : images)
        copies.push_back(CopyOf(*image));
    LoggerSeries series = BuildLoggerSeries(copies);

    EXPECT_EQ(series.otherLoggers, std::vector<std::size_t>{2});
    std::vector<std::string> names;
    for (const TableColumn& column : series.table.columns)
        names.push_back(column.label.column);
    EXPECT_EQ(names,
              (std::vector<std::string>{"Temperature (°F) [ch 0]", "Temperature (°C) [ch 0]",
                                        "Temperature (°F) [ch 3]", "Temperature (°C) [ch 3]"}));
    const std::vector<Row> rows = RowsOf(series.table);
    ASSERT_EQ(rows.size(), 20u);
    // The layout with channel 0 alone has no channel 3: its rows leave those columns empty.
    EXPECT_TRUE(std::isfinite(rows[0].values[0]));
    EXPECT_TRUE(std::isnan(rows[0].values[2]));
    EXPECT_TRUE(std::isfinite(rows[10].values[2]));

    KeepTemperatureUnits(series.table, TemperatureUnits::kCelsius);
    ASSERT_EQ(series.table.columns.size(), 2u);
    EXPECT_EQ(series.table.columns[1].label.column, "Temperature (°C) [ch 3]");
    EXPECT_EQ(RowsOf(series.table)[10].values[1], rows[10].values[3]);
}

TEST(LoggerSeries, AWindowKeepsTheSamplesBetweenItsEnds) {
    Copies copies;
    copies.Unwrapped({}, 100);
    copies.Unwrapped({.number = 2, .start = 600000000 + 100000}, 100);
    const std::int64_t start = copies.images_[0]->StartTime();
    // Samples 10 to 20 of the first deployment, 8 s apart; the second starts later.
    const LoggerSeries series = copies.Series({start + 80, start + 160});
    ASSERT_EQ(series.table.deployments.size(), 1u);
    const std::vector<Row> rows = RowsOf(series.table);
    ASSERT_EQ(rows.size(), 11u);
    EXPECT_EQ(rows.front().number, 10u);
    EXPECT_EQ(rows.back().number, 20u);
    EXPECT_EQ(series.table.deployments[0].points, 11u);
}

TEST(LoggerSeries, DeploymentsWhoseTimesInterleaveAreMergedInTimeOrder) {
    // A clock set back: the second deployment's samples fall between the first's.
    Copies copies;
    copies.Unwrapped({}, 50);
    copies.Unwrapped({.number = 2, .start = 600000000 + 4 * 8 + 2}, 50);
    const std::vector<Row> rows = RowsOf(copies.Series().table);
    ASSERT_EQ(rows.size(), 100u);
    for (std::size_t i = 1; i < rows.size(); ++i)
        ASSERT_LE(rows[i - 1].halfSeconds, rows[i].halfSeconds) << i;
    EXPECT_EQ(rows[5].deployment, 2);
}

}  // namespace
}  // namespace vs::test
