// Images that are not what the logger writes: cut short, random, or with header bytes
// changed. None may crash or read outside the bytes given (run under the sanitizers);
// whatever loads must answer every question from inside its own bytes, and its answers must
// keep the invariants the fuzzers hold images to.
#include <gtest/gtest.h>

#include <random>

#include "broken_invariant.h"
#include "image/archive_builder.h"
#include "image/logger_image.h"
#include "support/image_fixtures.h"

namespace vs {
namespace {

// Loads an exact-size heap copy, so that any read past `length` leaves the allocation.
ResultCode LoadAndTouch(const std::uint8_t* bytes, std::size_t length) {
    const std::vector<std::uint8_t> copy(bytes, bytes + length);
    LoggerImage image;
    const ResultCode r = image.LoadImage(copy.data(), copy.size());
    volatile double sink = test::TouchEverything(image);
    (void)sink;
    if (r == rc::kOk) {
        EXPECT_LE(image.UsedLength(), length);
        EXPECT_LE(image.UsedLength(), image.DataSize());
        EXPECT_TRUE(test::WalkHolds(image)) << length << " bytes";
    }
    return r;
}

TEST(HostileImage, EveryTruncationIsRefused) {
    ArchivePlan unwrapped = test::UnwrappedPlan(8192, 0x07, 30);
    unwrapped.layoutBlock = test::RawByteLayoutBlock();
    const BuiltArchive archives[] = {BuildArchive(unwrapped),
                                     BuildArchive(test::WrappedPlan(8192, 0x0B, 3, 77))};
    for (const BuiltArchive& archive : archives) {
        for (std::size_t length = 0; length < archive.usedLength; ++length) {
            ASSERT_EQ(LoadAndTouch(archive.memory.data(), length), rc::kImageTruncated) << length;
        }
        EXPECT_EQ(LoadAndTouch(archive.memory.data(), archive.usedLength), rc::kOk);
    }
}

// Rounds of pure noise, then noise behind a header that passes the first checks, with the
// layout the image can decode, unwrapped and as a ring with a single zero anywhere.
TEST(HostileImage, RandomBytesNeverReadOutside) {
    std::mt19937 random(41);
    std::uniform_int_distribution<int> byte(0, 255);
    const std::size_t lengths[] = {0, 7, 243, 244, 300, 8192, 16384, 40000, 65536, 70000};
    const std::vector<std::uint8_t> layout = test::RawByteLayoutBlock();
    int loaded = 0;
    for (int round = 0; round < 80; ++round) {
        const std::size_t length = lengths[round % std::size(lengths)];
        const int kind = round % 4;
        std::vector<std::uint8_t> bytes(length);
        for (auto& b : bytes)
            b = static_cast<std::uint8_t>(byte(random));
        if (kind != 0 && length >= 244) {
            bytes[5] = 5;
            bytes[7] = 8;
            if (kind >= 2)
                std::copy(layout.begin(), layout.end(), bytes.begin() + 51);
            if (kind == 2)
                bytes[193] &= 0x7F;
            if (kind == 3) {
                bytes[193] |= 0x80;
                bytes[242] |= 1;
                for (std::size_t p = 244; p < length; ++p)
                    bytes[p] |= 1;
                if (length > 244)
                    bytes[244 + byte(random) * (length - 244) / 256] = 0;
            }
            test::RefreshChecksum(bytes);
        }
        loaded += LoadAndTouch(bytes.data(), bytes.size()) == rc::kOk;
    }
    EXPECT_GT(loaded, 0);  // some noise must get as far as the samples
}

// Each header byte (and a few data bytes) set to a few telling values, with the checksum
// corrected so that the change reaches the checks after it (the checksum bytes themselves are
// left as changed).
TEST(HostileImage, MutatedHeadersNeverReadOutside) {
    ArchivePlan ring = test::WrappedPlan(8192, 0x07, 2, 40);
    ring.layoutBlock = test::RawByteLayoutBlock();
    const BuiltArchive wrapped = BuildArchive(ring);
    ArchivePlan plain = test::UnwrappedPlan(8192, 0x0F, 40);
    plain.layoutBlock = test::RawByteLayoutBlock();
    const BuiltArchive unwrapped = BuildArchive(plain);
    const std::uint8_t values[] = {0x00, 0x01, 0x80, 0xFF};
    for (const BuiltArchive* archive : {&wrapped, &unwrapped}) {
        for (std::size_t offset = 0; offset < 260; ++offset) {
            for (const std::uint8_t v : values) {
                std::vector<std::uint8_t> bytes = archive->File();
                bytes[offset] = v;
                if (offset != 182 && offset != 183)
                    test::RefreshChecksum(bytes);
                LoadAndTouch(bytes.data(), bytes.size());
            }
        }
    }
}

// A retrieval fills the image as the bytes arrive and finds the marker itself, without
// LoadImage's checks; a ring whose marker is off the grid or missing must still be read
// only inside the memory.
TEST(HostileImage, RingsFilledAsTheyArriveStayInsideTheMemory) {
    ArchivePlan plan = test::WrappedPlan(8192, 0x0F, 1, 0);
    plan.layoutBlock = test::RawByteLayoutBlock();
    const BuiltArchive archive = BuildArchive(plan);
    const struct {
        const char* name;
        std::uint32_t marker;
        MarkerPlacement placement;
        std::uint32_t lastByte;  // offset of the last sample's channel 3 byte; 0: no samples
    } cases[] = {
        {"on the grid", 8188, MarkerPlacement::kOnGrid, 8187},
        // The last sample runs from 8190 over the end of memory to 249.
        {"off the grid, last slot across the end of memory", 250, MarkerPlacement::kOffGrid, 249},
        {"none", 0, MarkerPlacement::kMissing, 0},
    };
    for (const auto& c : cases) {
        LoggerImage image;
        std::copy_n(archive.memory.begin(), 256, image.HeaderCopy());
        ASSERT_EQ(image.DecodeHeader(), rc::kOk);
        ASSERT_EQ(image.AllocateData(), 0);
        EXPECT_EQ(image.PointCount(), 0u) << "before any data";
        std::copy(archive.memory.begin(), archive.memory.end(), image.MutableData());
        image.SetUsedLength(8192);
        image.SetEndMarker(c.marker);
        image.ComputeIndexOffset();
        EXPECT_EQ(image.EndMarkerPlacement(), c.placement) << c.name;
        volatile double sink = test::TouchEverything(image);
        (void)sink;
        if (c.lastByte == 0) {
            EXPECT_EQ(image.PointCount(), 0u) << c.name;
        } else {
            ASSERT_EQ(image.PointCount(), RingSampleCount(8192, 4)) << c.name;
            EXPECT_EQ(image.SampleValue(image.PointCount() - 1, 3), archive.memory[c.lastByte])
                << c.name;
            EXPECT_TRUE(test::WalkHolds(image)) << c.name;
        }
    }
}

}  // namespace
}  // namespace vs
