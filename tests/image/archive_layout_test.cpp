// Where samples, the end marker and sample times lie in archives laid out by the builder and
// read back through LoadImage: small worked cases first, then every memory size.
#include <gtest/gtest.h>

#include <string>

#include "image/archive_builder.h"
#include "image/logger_image.h"
#include "support/image_fixtures.h"

namespace vs {
namespace {

// A refused load is recorded as a failure but does not end the test: the caller still gets
// whatever LoadBuilt returned and goes on with it.
std::unique_ptr<LoggerImage> Load(const BuiltArchive& archive) {
    ResultCode r = 1;
    auto image = test::LoadBuilt(archive, &r);
    EXPECT_EQ(r, rc::kOk);
    return image;
}

// Splits a sample's time into whole seconds, which it returns, and the half-second flag, which it
// stores only when half is given. The index may be PointCount, one past the last sample, as the
// end time test uses it.
std::time_t TimeOf(const LoggerImage& image, std::uint32_t i, std::uint8_t* half = nullptr) {
    std::time_t t = 0;
    std::uint8_t h = 0;
    image.SampleTime(i, t, h);
    if (half != nullptr)
        *half = h;
    return t;
}

// Two channels of one byte each make 100 samples take 200 bytes. The header is 244 bytes in the
// 16384 memory and 248 in the 8192 one, so the markers land at 244 + 200 = 444 and 248 + 200 =
// 448.
TEST(ArchiveLayout, UnwrappedArchiveEndsAtItsMarker) {
    const struct {
        std::uint32_t memory;
        std::uint32_t marker;
    } cases[] = {{16384, 444}, {8192, 448}};
    for (const auto& c : cases) {
        ArchivePlan plan = test::UnwrappedPlan(c.memory, 0x03, 100);
        plan.configChannels = 0x0F;
        plan.interval = 16;
        const BuiltArchive archive = BuildArchive(plan);
        // The low four bits are configChannels, and the memory code sits above them: 1 for 16384
        // bytes, 0 for 8192.
        EXPECT_EQ(archive.memory[8], c.memory == 16384 ? 0x1F : 0x0F);
        EXPECT_EQ(archive.endMarker, c.marker);
        EXPECT_EQ(archive.usedLength, c.marker + 1);

        auto image = Load(archive);
        EXPECT_EQ(image->EndMarker(), c.marker);
        EXPECT_EQ(image->UsedLength(), c.marker + 1);
        EXPECT_EQ(image->PointCount(), 100u);
        // The interval counts half-seconds, so 16 of them put neighbouring samples 8 seconds
        // apart.
        EXPECT_EQ(TimeOf(*image, 1) - TimeOf(*image, 0), 8);
        EXPECT_EQ(TimeOf(*image, 0), image->StartTime());
    }
}

TEST(ArchiveLayout, MemoryWithoutZeroIsFullAndCountsOneSampleLess) {
    // (16384 - 244) / 2 = 8070 samples fill the memory to its last byte and leave no room for a
    // marker. An end marker of 0 then means that there is none, not that it lies at offset 0.
    const BuiltArchive archive = BuildArchive(test::UnwrappedPlan(16384, 0x03, 8070));
    EXPECT_EQ(archive.usedLength, 16384u);
    EXPECT_EQ(archive.endMarker, 0u);
    auto image = Load(archive);
    EXPECT_EQ(image->PointCount(), 8069u);
    EXPECT_EQ(image->EndMarker(), 0u);
}

TEST(ArchiveLayout, WrappedArchiveStartsAfterItsMarker) {
    // The marker goes into slot 100 of the second lap, at 244 + 100 * 4 = 644. The ring has 16140
    // / 4 = 4035 slots and the marker takes one, which leaves 4034 samples. One whole lap and 100
    // slots have gone by, hence the index offset 4035 + 100 = 4135.
    ArchivePlan plan = test::WrappedPlan(16384, 0x0F, 2, 100);
    plan.layoutBlock = test::RawByteLayoutBlock();
    const BuiltArchive archive = BuildArchive(plan);
    ASSERT_EQ(archive.endMarker, 644u);
    auto image = Load(archive);
    EXPECT_EQ(image->UsedLength(), 16384u);
    EXPECT_EQ(image->PointCount(), 4034u);
    EXPECT_EQ(image->IndexOffset(), 4135u);
    // Sample 0 is the oldest: the bytes at 648.
    EXPECT_EQ(image->SampleValue(0, 0), archive.memory[648]);
    EXPECT_EQ(image->SampleValue(0, 3), archive.memory[651]);
    EXPECT_EQ(image->SampleValue(0, 0), plan.samples[0]);
}

TEST(ArchiveLayout, RingContinuesAfterTheHeader) {
    const std::uint32_t slots = (16384 - 244) / 4;
    ArchivePlan plan = test::WrappedPlan(16384, 0x0F, 1, slots - 1);  // marker at M - 4
    plan.layoutBlock = test::RawByteLayoutBlock();
    const BuiltArchive archive = BuildArchive(plan);
    ASSERT_EQ(archive.endMarker, 16380u);
    auto image = Load(archive);
    // With the marker in the last slot, the next slot would begin at 16384, past the memory. The
    // oldest sample is therefore the first one after the header, and the newest ends at 16379,
    // just before the marker.
    EXPECT_EQ(image->SampleValue(0, 0), archive.memory[244]);
    EXPECT_EQ(image->SampleValue(0, 2), archive.memory[246]);
    const std::uint32_t last = image->PointCount() - 1;
    EXPECT_EQ(image->SampleValue(last, 3), archive.memory[16379]);
}

TEST(ArchiveLayout, HalfSecondFlagsFollowTheHalfSecondCount) {
    ArchivePlan plan = test::UnwrappedPlan(8192, 0x01, 6);
    plan.interval = 3;
    auto image = Load(BuildArchive(plan));
    for (std::uint32_t i = 0; i < 6; ++i) {
        std::uint8_t half = 0;
        const std::time_t t = TimeOf(*image, i, &half);
        EXPECT_EQ(half, i % 2) << i;
        // Sample i lies 3 * i half-seconds after the start, and the integer division drops the odd
        // one, which the flag then carries: sample 3 is 9 half-seconds in, so 4 seconds and flag
        // 1.
        EXPECT_EQ(t - image->StartTime(), std::time_t(3 * i / 2)) << i;
    }
    std::uint8_t half = 1;
    EXPECT_EQ(TimeOf(*image, 3, &half) - image->StartTime(), 4);
    EXPECT_EQ(half, 1);
}

// Both products odd: index offset 5 and interval 3 give 15 + 3 half-seconds at sample 1.
TEST(ArchiveLayout, IndexOffsetCountsTowardsTheTimes) {
    ArchivePlan plan = test::WrappedPlan(8192, 0x01, 1, 5);
    plan.interval = 3;
    auto image = Load(BuildArchive(plan));
    ASSERT_EQ(image->IndexOffset(), 5u);
    std::uint8_t half = 1;
    // The half-seconds must be added before they are halved: 18 / 2 is 9 seconds, while halving 15
    // and 3 separately would give 7 + 1 = 8.
    EXPECT_EQ(TimeOf(*image, 1, &half) - image->StartTime(), 9);
    EXPECT_EQ(half, 0);
    EXPECT_EQ(image->SampleHalfSeconds(1), 18u);
}

TEST(ArchiveLayout, FullAndWrappedMemoriesCountTheSame) {
    // There are 16140 / 3 = 5380 slots, and RingSampleCount leaves one out for the marker. The
    // full memory below gets ring + 1 samples, so that every slot is taken.
    const std::uint32_t ring = RingSampleCount(16384, 3);
    EXPECT_EQ(ring, 5379u);
    auto full = Load(BuildArchive(test::UnwrappedPlan(16384, 0x07, ring + 1)));
    auto wrapped = Load(BuildArchive(test::WrappedPlan(16384, 0x07, 3, 17)));
    EXPECT_EQ(full->PointCount(), 5379u);
    EXPECT_EQ(wrapped->PointCount(), 5379u);
    EXPECT_EQ(full->FullPointCount(), 5379u);
}

TEST(ArchiveLayout, EndTimeIsOneIntervalAfterTheLastSample) {
    auto image = Load(BuildArchive(test::UnwrappedPlan(8192, 0x07, 10)));
    EXPECT_EQ(TimeOf(*image, image->PointCount()) - TimeOf(*image, 9), 8);
}

// One archive to build and load; channels is a bit mask with one bit for each recorded channel.
struct RoundTrip {
    std::uint32_t memory;
    std::uint8_t channels;
    bool wrapped;
};

// GoogleTest accepts only letters, digits and underscores here, and the names must differ within
// the suite, for example 8192_ch1_unwrapped.
std::string Name(const testing::TestParamInfo<RoundTrip>& info) {
    return std::to_string(info.param.memory) + "_ch" + std::to_string(info.param.channels) +
           (info.param.wrapped ? "_wrapped" : "_unwrapped");
}

class ArchiveRoundTrip : public testing::TestWithParam<RoundTrip> {};

// The builder and LoadImage agree on every sample's place and time, for every memory size.
TEST_P(ArchiveRoundTrip, BuiltArchiveLoadsWithItsSamples) {
    const RoundTrip& c = GetParam();
    const unsigned s = static_cast<unsigned>(__builtin_popcount(c.channels));
    const std::uint32_t ring = RingSampleCount(c.memory, s);
    // A ring gets its marker a third of the way into the fourth lap, an unwrapped memory is filled
    // to about half, so both marker and samples lie well away from the edges.
    ArchivePlan plan = c.wrapped ? test::WrappedPlan(c.memory, c.channels, 4, ring / 3)
                                 : test::UnwrappedPlan(c.memory, c.channels, ring / 2);
    plan.layoutBlock = test::RawByteLayoutBlock();
    plan.interval = 5;
    const BuiltArchive archive = BuildArchive(plan);
    ASSERT_EQ(archive.memory.size(), c.memory);

    auto image = Load(archive);
    const std::uint32_t points = c.wrapped ? ring : ring / 2;
    EXPECT_EQ(image->UsedLength(), archive.usedLength);
    EXPECT_EQ(image->EndMarker(), archive.endMarker);
    EXPECT_EQ(image->PointCount(), points);
    EXPECT_EQ(image->HeaderSize(), archive.headerSize);
    EXPECT_EQ(image->IsWrapped(), c.wrapped);
    // Three laps are complete, and each counts ring + 1 slots because the marker's slot takes up
    // an index too. For 16384 bytes and three channels that is 3 * 5380 + 1793 = 17933.
    const std::uint32_t offset = c.wrapped ? 3 * (ring + 1) + ring / 3 : 0;
    EXPECT_EQ(image->IndexOffset(), offset);
    EXPECT_EQ(std::vector<std::uint8_t>(image->Data(), image->Data() + image->UsedLength()),
              archive.File());

    ASSERT_EQ(image->Layout()->MeasurementCount(), s);
    for (std::uint32_t i = 0; i < points; ++i) {
        const std::uint64_t halves = 5ull * (i + offset);
        std::uint8_t half = 0;
        ASSERT_EQ(TimeOf(*image, i, &half), image->StartTime() + std::time_t(halves / 2)) << i;
        ASSERT_EQ(half, halves % 2);
        for (unsigned m = 0; m < s; ++m) {
            // The samples in the plan run from the oldest on, s values to a sample, and the raw
            // byte layout makes SampleValue return the stored byte, so the two compare directly.
            ASSERT_EQ(image->SampleValue(i, m), plan.samples[i * s + m]) << i << " " << m;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryMemorySize, ArchiveRoundTrip,
    testing::Values(RoundTrip{8192, 0x01, false}, RoundTrip{8192, 0x0F, true},
                    RoundTrip{16384, 0x03, false}, RoundTrip{16384, 0x07, true},
                    RoundTrip{32768, 0x0F, false}, RoundTrip{32768, 0x01, true},
                    RoundTrip{65536, 0x07, false}, RoundTrip{65536, 0x03, true}),
    Name);

}  // namespace
}  // namespace vs
