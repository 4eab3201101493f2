// Live readings against the emulated logger on a simulated line: decoded with the current
// archive's layout, the battery slot live, and the logger left at 1200 baud afterwards.
#include <gtest/gtest.h>

#include "archive/stored_measurements.h"
#include "emulator/logger_model.h"
#include "link/simulated_link.h"
#include "workflow/live_readings.h"

namespace vs::test {
namespace {

// The members must stay in this order: the logger is built from the config and the line takes the
// logger's address, so each needs the one before it.
class LiveReadingsTest : public ::testing::Test {
protected:
    EmulatorConfig config;
    LoggerModel logger{config};
    SimulatedLine line{&logger};
};

TEST_F(LiveReadingsTest, ReadsDecodedReadingsOfTheCurrentArchiveAndEndsTheConversation) {
    LiveReadings live(line.Factory());
    ASSERT_EQ(live.Open(1), rc::kOk);
    EXPECT_EQ(live.ArchiveNumber(), config.currentArchive);
    EXPECT_EQ(live.Archive().DeploymentNumber(), config.archives[config.currentArchive].deployment);
    const std::vector<MeasurementLabel>& columns = live.Columns();
    ASSERT_FALSE(columns.empty());
    EXPECT_EQ(columns.front().column, "Temperature (°F)");

    for (int k = 0; k < 3; ++k) {
        LiveReading reading;
        ASSERT_EQ(live.Read(reading), rc::kOk) << "reading " << k;
        for (std::uint8_t b : reading.bytes)
            EXPECT_NE(b, 0);
        ASSERT_EQ(reading.values.size(), columns.size());
        // Decoding the same raw bytes again must give the same values, so the check holds for
        // whatever the emulated logger happens to send.
        EXPECT_EQ(reading.values, DecodeReading(live.Archive(), reading.bytes));
    }
    // The link and the baud rate are checked only after Close, which has to release the link and
    // leave the logger at 1200 baud.
    ASSERT_EQ(live.Close(), rc::kOk);
    EXPECT_FALSE(line.HasOpenLink());
    EXPECT_EQ(logger.Baud(), 1200u);
}

TEST_F(LiveReadingsTest, TheBatterySlotFeedsTheMeasurementsArchivesCannotStore) {
    LiveReadings live(line.Factory());
    ASSERT_EQ(live.Open(1), rc::kOk);
    const LoggerImage& archive = live.Archive();
    // The two readings differ in their last byte alone, 150 against 250, so a measurement whose
    // value differs between them must come from that slot.
    const std::vector<float> low = DecodeReading(archive, {120, 120, 120, 120, 150});
    const std::vector<float> high = DecodeReading(archive, {120, 120, 120, 120, 250});
    const ChannelLayout& layout = *archive.Layout();
    int live4 = 0;
    for (std::uint32_t m = 0; m < layout.MeasurementCount(); ++m) {
        const bool fromSlot4 = !MeasurementIsStored(layout.GetMeasurement(m));
        live4 += fromSlot4;
        // This checks both directions: a measurement that is not stored must change with the last
        // byte, and a stored one must stay the same.
        EXPECT_EQ(low[m] != high[m], fromSlot4) << live.Columns()[m].column;
    }
    EXPECT_EQ(live4, 1);  // the battery
    EXPECT_EQ(live.Columns().back().quantity, "Battery");
    EXPECT_GT(high.back(), low.back());
}

TEST_F(LiveReadingsTest, ALoggerThatIsNotThereIsReported) {
    EmulatorConfig asleep;
    asleep.faults.neverWake = true;
    LoggerModel silent(asleep);
    SimulatedLine quiet(&silent);
    LiveReadings live(quiet.Factory());
    EXPECT_NE(live.Open(1), rc::kOk);
    EXPECT_FALSE(live.IsOpen());
    LiveReading reading;
    // Reading after a failed Open must return an error too, and the failed attempt must not leave
    // a link open.
    EXPECT_NE(live.Read(reading), rc::kOk);
    EXPECT_FALSE(quiet.HasOpenLink());
}

}  // namespace
}  // namespace vs::test
