#include "image/data_image.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/time_zone.h"
#include "image/logger_image.h"
#include "support/image_fixtures.h"

namespace vs {
namespace {

// The smallest concrete image: everything else is the base's answer.
class PlainImage : public DataImage {
public:
    ResultCode LoadImage(const std::uint8_t*, std::size_t) override { return rc::kOk; }
    std::uint32_t SerialNumber() const override { return 0; }
    std::uint16_t LevelWord() const override { return 0; }
    std::uint16_t TypeWord() const override { return 0; }
    std::uint32_t MemorySize() const override { return memorySize; }
    std::uint32_t memorySize = 8192;
};

TEST(DataImage, NewImageAnswersForNoSamples) {
    PlainImage image;
    EXPECT_EQ(image.UsedLength(), 0u);
    EXPECT_EQ(image.PointCount(), 0u);
    EXPECT_EQ(image.StartTime(), 0);
    EXPECT_STREQ(image.Description(), "-");
    EXPECT_STREQ(image.LoggerText(), "-");
    EXPECT_FALSE(image.HasData());
    EXPECT_EQ(image.Data(), nullptr);

    std::time_t t = 1;
    std::uint8_t half = 1;
    image.SampleTime(3, t, half);
    EXPECT_EQ(t, 0);
    EXPECT_EQ(half, 0);
    float lo = 1, hi = 1;
    std::uint8_t loFlag = 1, hiFlag = 1;
    image.ValueRangeFlagged(0, 10, 0, lo, hi, loFlag, hiFlag);
    EXPECT_EQ(lo, 0.0f);
    EXPECT_EQ(hi, 0.0f);
    EXPECT_EQ(loFlag + hiFlag, 0);
}

TEST(DataImage, AllocateDataReplacesTheBufferWithOneOfMemorySize) {
    PlainImage image;
    ASSERT_EQ(image.AllocateData(), 0);
    EXPECT_EQ(image.DataSize(), 8192u);
    image.memorySize = 65536;
    ASSERT_EQ(image.AllocateData(), 0);
    EXPECT_EQ(image.DataSize(), 65536u);
    EXPECT_EQ(image.UsedLength(), 0u);
}

TEST(DataImage, LoggerImageAllocatesItsHeadersMemorySize) {
    LoggerImage image;
    image.HeaderCopy()[8] = 0x1F;  // memory code 1
    ASSERT_EQ(image.AllocateData(), 0);
    EXPECT_EQ(image.DataSize(), 16384u);
}

// The origin is 1980-01-01 00:00:00 local standard time, so a zone whose summer covers
// January still counts from its standard offset, and a zone whose data call its winter time
// daylight saving (Irish time, from a "standard" summer one hour ahead) counts from winter.
TEST(DataImage, EpochIsNewYear1980InLocalStandardTime) {
    const struct {
        const char* tz;
        std::time_t epoch;
    } cases[] = {
        {"UTC0", 315532800},
        {"CET-1", 315529200},
        {"CET-1CEST,M3.5.0,M10.5.0/3", 315529200},
        {"AEST-10AEDT,M10.1.0,M4.1.0/3", 315532800 - 36000},
        {"IST-1GMT0,M10.5.0,M3.5.0/1", 315532800},
        {"Europe/Dublin", 315532800},
        {"Europe/London", 315532800},
        {"Europe/Berlin", 315529200},
        {"Australia/Adelaide", 315532800 - 34200},
    };
    for (const auto& c : cases) {
        ScopedTimeZone zone(c.tz);
        PlainImage image;
        EXPECT_EQ(image.Epoch(), c.epoch) << c.tz;
    }
}

}  // namespace
}  // namespace vs
