/*
 * Builds a logger's eight archives and reads them back through the image loader, so that builder
 * and reader are held against each other. The first test goes through four memory sizes and looks
 * at load results, used lengths, wrapping and deployment numbers. The second takes one archive of
 * the default configuration, finds its channels by quantity and unit, and holds the decoded values
 * against loose physical bounds.
 */
#include "emulator/logger_archives.h"

#include <gtest/gtest.h>

#include <set>
#include <string_view>

#include "image/logger_image.h"
#include "support/image_fixtures.h"

namespace vs {
namespace {

// Finds the measurement with this quantity and unit, or -1.
int FindMeasurement(const LoggerImage& image, std::string_view quantity, std::string_view unit) {
    // A null layout ends the loop before its first pass, so the answer is then -1, as for a
    // missing channel.
    const ChannelLayout* layout = image.Layout();
    for (std::uint16_t i = 0; layout && i < layout->MeasurementCount(); ++i) {
        const Measurement& m = layout->GetMeasurement(i);
        if (m.quantity == quantity && m.unit == unit) {
            return i;
        }
    }
    return -1;
}

TEST(LoggerArchives, EveryMemorySizeHoldsEightValidDeploymentsNewestInTheCurrentArchive) {
    for (std::uint32_t memory : {8192u, 16384u, 32768u, 65536u}) {
        SCOPED_TRACE(memory);
        EmulatorConfig config;
        config.memorySize = memory;
        SetCurrentArchive(config, 1);
        const LoggerArchives archives = BuildLoggerArchives(config);
        std::set<std::uint32_t> lengths;
        int wrapped = 0;
        for (int n = 0; n < kArchiveCount; ++n) {
            ResultCode result = rc::kOk;
            const auto image = test::LoadBuilt(archives[n], &result);
            ASSERT_EQ(result, rc::kOk) << "archive " << n;
            lengths.insert(archives[n].usedLength);
            if (image->WrapMode() && image->WrapCount() > 0) {
                ++wrapped;
                EXPECT_EQ(archives[n].usedLength, memory);
            }
            // Deployments count down from the current archive, 0 followed by 7.
            const int age = (1 - n + kArchiveCount) % kArchiveCount;
            // With archive 1 current, n = 1 gives age 0 and number 48, n = 0 gives 9 % 8 = 1 and
            // number 47, and n = 2 gives 7 and 41. Adding the count keeps the left side of % from
            // going negative.
            EXPECT_EQ(image->DeploymentNumber(), 48 - age) << "archive " << n;
        }
        // A set drops repeats, so eight entries mean that no two used lengths are equal.
        EXPECT_EQ(lengths.size(), 8u);
        EXPECT_EQ(wrapped, 1);
    }
}

TEST(LoggerArchives, CurvesDecodeToPlausibleLakeTemperatureAndHumidity) {
    const LoggerArchives archives = BuildLoggerArchives(EmulatorConfig{});
    const auto image = test::LoadBuilt(archives[3]);
    ASSERT_TRUE(image);
    EXPECT_STREQ(image->Description(), "Lake Temp 1998");
    const int celsius = FindMeasurement(*image, "Temperature", "*C");
    const int fine = FindMeasurement(*image, "High-Res Temp", "*C");
    const int humidity = FindMeasurement(*image, "RH", "%");
    ASSERT_GE(celsius, 0);
    ASSERT_GE(fine, 0);
    ASSERT_GE(humidity, 0);

    float low = 0, high = 0;
    image->ValueRange(0, image->PointCount() - 1, fine, low, high);
    EXPECT_GT(low, 8.0f);
    EXPECT_LT(high, 20.0f);
    EXPECT_GT(high - low, 3.0f);  // a daily cycle, not a flat line
    image->ValueRange(0, image->PointCount() - 1, humidity, low, high);
    EXPECT_GT(low, 30.0f);
    EXPECT_LT(high, 95.0f);
    for (std::uint32_t i = 0; i < image->PointCount(); i += 97) {
        // The coarse byte alone is within a step of the combined reading.
        EXPECT_NEAR(image->SampleValue(i, celsius), image->SampleValue(i, fine), 0.6) << i;
    }
}

}  // namespace
}  // namespace vs
