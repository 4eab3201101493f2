// LoadImage: the validity checks in the logger's order, and what a load leaves behind.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "image/archive_builder.h"
#include "image/logger_image.h"
#include "support/image_fixtures.h"

namespace vs {
namespace {

// A change to a valid archive and the code LoadImage must answer with. Changes to the plan go
// through the builder, which writes a matching header; changes to the bytes do not. Cases that
// expect kOk mark where a check must not reach.
struct RefusedCase {
    const char* name;
    ResultCode expected;
    std::function<void(ArchivePlan&)> changePlan;
    std::function<void(BuiltArchive&)> changeBytes;  // after building; checksum not fixed
};

TEST(ImageLoading, RefusesInvalidImagesWithTheirCode) {
    // The samples a ring holds plus the marker's own slot: (8192 - 248) / 3 = 2648. The last slot
    // is then 2647, at offset 248 + 2647 * 3 = 8189.
    const std::uint32_t ringSlots = RingSampleCount(8192, 3) + 1;
    const RefusedCase cases[] = {
        {"device type 7", rc::kWrongDevice, [](ArchivePlan& s) { s.deviceType = 7; }, nullptr},
        {"level 3", rc::kLevelTooLow, [](ArchivePlan& s) { s.level = 3; }, nullptr},
        {"checksum off by one", rc::kHeaderChecksum, [](ArchivePlan&) {},
         [](BuiltArchive& a) { a.memory[183] ^= 1; }},
        {"checksum not covering the launch parameters", rc::kOk, [](ArchivePlan&) {},
         [](BuiltArchive& a) { a.memory[201] = 'X'; }},
        {"layout version 3", rc::kLayoutVersion,
         [](ArchivePlan& s) { s.layoutBlock = {0x03, 0x00, 0x81, 0x81, 0x81, 0x81, 0x81, 0x85}; },
         nullptr},
        {"layout naming sensor type 0", rc::kLayoutRefused,
         [](ArchivePlan& s) { s.layoutBlock = {0x02, 0x00, 0x81, 0x80, 0x81, 0x81, 0x81, 0x85}; },
         nullptr},
        {"sample times all equal", rc::kTimesNotIncreasing, [](ArchivePlan& s) { s.interval = 0; },
         nullptr},
        {"second zero in a ring", rc::kSecondEndMarker,
         [](ArchivePlan& s) { s = test::WrappedPlan(8192, 0x07, 1, 10); },
         [](BuiltArchive& a) { a.memory[8000] = 0; }},
        {"ring marker in the last slot", rc::kOk,
         [=](ArchivePlan& s) { s = test::WrappedPlan(8192, 0x07, 1, ringSlots - 1); }, nullptr},
    };
    for (const auto& c : cases) {
        // Each case starts from the same valid plan of 20 samples on three channels, which
        // changePlan may adjust or replace altogether.
        ArchivePlan plan = test::UnwrappedPlan(8192, 0x07, 20);
        c.changePlan(plan);
        BuiltArchive archive = BuildArchive(plan);
        // An empty std::function throws when called, so cases that change no bytes are skipped
        // here.
        if (c.changeBytes)
            c.changeBytes(archive);
        // Taken after the changes, so that the copy to be loaded contains them.
        const std::vector<std::uint8_t> bytes = archive.File();

        LoggerImage image;
        EXPECT_EQ(image.LoadImage(bytes.data(), bytes.size()), c.expected) << c.name;
        // A refused image must look like one that was never loaded, with no data, length or
        // samples left from the attempt.
        if (c.expected != rc::kOk) {
            EXPECT_FALSE(image.HasData()) << c.name;
            EXPECT_EQ(image.UsedLength(), 0u) << c.name;
            EXPECT_EQ(image.PointCount(), 0u) << c.name;
        }
    }
}

// The logger puts its marker on a sample boundary, but a file may hold one elsewhere or
// none: every such image is read as far as its bytes allow, and says where its marker lies.
TEST(ImageLoading, ReadsImagesWhoseMarkerIsOffTheGridOrMissing) {
    // The marker offsets and used lengths in the table count from here: 248 bytes for this memory
    // size.
    const std::uint32_t header = HeaderSizeFor(8192);
    const struct {
        const char* name;
        ArchivePlan plan;
        std::function<void(BuiltArchive&)> changeBytes;
        MarkerPlacement placement;
        std::uint32_t points;
        std::uint32_t usedLength;
    } cases[] = {
        {"ring, marker on the grid", test::WrappedPlan(8192, 0x07, 2, 10), nullptr,
         MarkerPlacement::kOnGrid, RingSampleCount(8192, 3), 8192},
        // One sample reaches the end of memory and goes on after the header.
        {"ring, marker off the grid",
         [] {
             ArchivePlan plan = test::WrappedPlan(8192, 0x07, 2, 10);
             // The marker offset is in bytes, so this moves it from 248 + 10 * 3 = 278 to 279, one
             // byte off the sample grid. Samples are then counted from the marker: the newest ends
             // at 278, and one sample takes the bytes 8190, 8191 and 248.
             plan.wrapMarker += 1;
             return plan;
         }(),
         nullptr, MarkerPlacement::kOffGrid, RingSampleCount(8192, 3), 8192},
        {"ring without a marker", test::WrappedPlan(8192, 0x07, 2, 10),
         [](BuiltArchive& a) { a.memory[a.endMarker] = 0x11; }, MarkerPlacement::kMissing, 0, 8192},
        // The marker two bytes into the twentieth sample: nineteen whole ones before it.
        {"unwrapped, marker off the grid", test::UnwrappedPlan(8192, 0x07, 20),
         [=](BuiltArchive& a) { a.memory[header + 59] = 0; }, MarkerPlacement::kOffGrid, 19,
         header + 60},
    };
    // Names the case in every failure below, including those inside the sample loops.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ArchivePlan plan = c.plan;
        // With this layout a sample's value is its stored byte, which lets the loop below compare
        // against the plan directly.
        plan.layoutBlock = test::RawByteLayoutBlock();
        BuiltArchive archive = BuildArchive(plan);
        if (c.changeBytes)
            c.changeBytes(archive);
        ResultCode r = 1;
        // The whole memory goes in, not just the used part, so the load has to find the end by
        // itself. In the unwrapped case it must stop at the zero written at header + 59, which
        // gives a used length of header + 60.
        const auto image = test::LoadBytes(archive.memory, &r);
        ASSERT_EQ(r, rc::kOk);
        EXPECT_EQ(image->EndMarkerPlacement(), c.placement);
        EXPECT_EQ(image->UsedLength(), c.usedLength);
        ASSERT_EQ(image->PointCount(), c.points);
        // The samples must come out as planned, from the oldest on, even where one is split across
        // the end of memory. Without a marker there are no points and nothing is compared.
        for (std::uint32_t i = 0; i < c.points; ++i) {
            for (std::uint32_t m = 0; m < 3; ++m) {
                ASSERT_EQ(image->SampleValue(i, m), plan.samples[i * 3 + m])
                    << "sample " << i << ", channel " << m;
            }
        }
        // Without a marker a ring has no known oldest sample, so there is nothing to count an
        // offset from.
        if (c.placement == MarkerPlacement::kMissing) {
            EXPECT_EQ(image->IndexOffset(), 0u);
        }
    }
}

// Interval 0 is refused only because it gives several samples the same time. A single sample has
// no neighbour to compare with, so the same interval loads.
TEST(ImageLoading, IntervalZeroIsValidForASingleSample) {
    ArchivePlan plan = test::UnwrappedPlan(8192, 0x07, 1);
    plan.interval = 0;
    ResultCode r = 1;
    auto image = test::LoadBuilt(BuildArchive(plan), &r);
    EXPECT_EQ(r, rc::kOk);
    EXPECT_EQ(image->PointCount(), 1u);
}

TEST(ImageLoading, RefusesImagesShorterThanTheirLayout) {
    const BuiltArchive unwrapped = BuildArchive(test::UnwrappedPlan(8192, 0x07, 20));
    // 2648 samples of three bytes fill the 7944 bytes after the header exactly. No zero is left to
    // mark the end, so only the full 8192 bytes make a complete image.
    const BuiltArchive full = BuildArchive(test::UnwrappedPlan(8192, 0x07, 2648));
    const BuiltArchive wrapped = BuildArchive(test::WrappedPlan(8192, 0x07, 1, 10));
    ASSERT_EQ(full.usedLength, 8192u);
    // The lengths stop short at different stages: 243 is inside the 244-byte launch header, 246
    // inside its padding up to 248, and 248 has no marker yet. A ring needs the whole memory,
    // because the bytes behind its marker are its older samples; ending at the marker is enough
    // only for an unwrapped image.
    const struct {
        const char* name;
        const BuiltArchive& archive;
        std::size_t length;
    } cases[] = {
        {"nothing", unwrapped, 0},
        {"part of the launch header", unwrapped, 243},
        {"launch header without its padding", unwrapped, 246},
        {"header only", unwrapped, 248},
        {"without its end marker", unwrapped, unwrapped.usedLength - 1},
        {"full memory less one byte", full, 8191},
        {"ring less one byte", wrapped, 8191},
        {"ring up to its marker", wrapped, wrapped.endMarker + 1},
    };
    for (const auto& c : cases) {
        // An exact-size copy, so that a read past the length is a read past the allocation.
        const std::vector<std::uint8_t> bytes(c.archive.memory.begin(),
                                              c.archive.memory.begin() + c.length);
        LoggerImage image;
        EXPECT_EQ(image.LoadImage(bytes.data(), bytes.size()), rc::kImageTruncated) << c.name;
        EXPECT_FALSE(image.HasData()) << c.name;
    }
    LoggerImage image;
    // A null buffer is refused with the same code, whatever length is claimed for it.
    EXPECT_EQ(image.LoadImage(nullptr, 100), rc::kImageTruncated);
}

TEST(ImageLoading, TakesOnlyTheUsedPartOfALongerBuffer) {
    const BuiltArchive archive = BuildArchive(test::UnwrappedPlan(8192, 0x07, 20));
    std::vector<std::uint8_t> bytes = archive.memory;  // the file and the rest of the memory
    // The filler is not zero, so it cannot pass for an end marker. The image must end at its own
    // marker, 248 + 60 = 308, for a used length of 309, and its buffer stays at the memory size
    // from the header, not the 10000 bytes given.
    bytes.resize(10000, 0x77);
    ResultCode r = 1;
    auto image = test::LoadBytes(bytes, &r);
    ASSERT_EQ(r, rc::kOk);
    EXPECT_EQ(image->UsedLength(), archive.usedLength);
    EXPECT_EQ(image->DataSize(), 8192u);
    EXPECT_EQ(image->PointCount(), 20u);
}

TEST(ImageLoading, KeepsItsOwnCopyOfTheBytes) {
    std::vector<std::uint8_t> bytes = BuildArchive(test::UnwrappedPlan(8192, 0x07, 20)).File();
    ResultCode r = 1;
    auto image = test::LoadBytes(bytes, &r);
    ASSERT_EQ(r, rc::kOk);
    const std::vector<std::uint8_t> original = bytes;
    // Overwrites the caller's buffer in place; an image that still pointed into it would now read
    // zeros.
    bytes.assign(bytes.size(), 0);
    EXPECT_EQ(std::vector<std::uint8_t>(image->Data(), image->Data() + image->UsedLength()),
              original);
    // The header copy is 256 bytes long but the header here only 248, so byte 250 already belongs
    // to the first sample and must be copied as well.
    EXPECT_EQ(image->HeaderCopy()[250], original[250]);  // the header block's tail is data
}

TEST(ImageLoading, ALoadReplacesTheImageHeld) {
    // The first image differs from the second in everything checked below: memory size, wrapping,
    // index offset, number of samples and description. Anything that a load fails to reset would
    // show.
    ArchivePlan big = test::WrappedPlan(32768, 0x03, 2, 40);
    big.description = "Big one";
    ArchivePlan small = test::UnwrappedPlan(8192, 0x01, 7);
    small.description = "Small one";
    LoggerImage image;
    const BuiltArchive first = BuildArchive(big);
    ASSERT_EQ(image.LoadImage(first.memory.data(), first.memory.size()), rc::kOk);
    const std::vector<std::uint8_t> second = BuildArchive(small).File();
    ASSERT_EQ(image.LoadImage(second.data(), second.size()), rc::kOk);

    EXPECT_EQ(image.DataSize(), 8192u);
    EXPECT_EQ(image.UsedLength(), second.size());
    EXPECT_EQ(image.PointCount(), 7u);
    EXPECT_EQ(image.IndexOffset(), 0u);
    EXPECT_FALSE(image.IsWrapped());
    EXPECT_STREQ(image.Description(), "Small one");

    // A failed load leaves nothing of either.
    std::vector<std::uint8_t> bad = second;
    // Byte 7 is the device type. The checksum is left as it was and no longer matches either, so
    // kWrongDevice also shows that the device is checked before the checksum.
    bad[7] = 9;
    EXPECT_EQ(image.LoadImage(bad.data(), bad.size()), rc::kWrongDevice);
    EXPECT_FALSE(image.HasData());
    EXPECT_EQ(image.PointCount(), 0u);
    // Asking for a sample that is not there answers 0 instead of reading the data of the image
    // held before.
    EXPECT_EQ(image.SampleValue(0, 0), 0.0f);
}

}  // namespace
}  // namespace vs
