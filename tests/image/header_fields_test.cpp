// The launch header fields as the logger encodes them, and the setters that prepare the next
// launch in the header copy.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "image/archive_builder.h"
#include "image/logger_image.h"
#include "support/image_fixtures.h"

namespace vs {
namespace {

// A failed load is only recorded here; the test carries on with the image returned.
std::unique_ptr<LoggerImage> Loaded(const ArchivePlan& plan) {
    ResultCode r = 1;
    auto image = test::LoadBuilt(BuildArchive(plan), &r);
    EXPECT_EQ(r, rc::kOk);
    return image;
}

// The two fields are complemented differently. The interval is a two's complement in bytes 194 and
// 195, high byte first: 16 becomes 65536 - 16 = 0xFFF0, and 0 stays 0. The delay has its bits
// inverted in bytes 190 to 192: 0 becomes all ones, and 10, or 0x0A, becomes 0xF5 in the last
// byte.
TEST(HeaderFields, IntervalAndDelayAreStoredComplemented) {
    LoggerImage image;
    const std::uint8_t* h = image.HeaderCopy();
    const struct {
        std::uint32_t interval;
        std::uint8_t high, low;
    } intervals[] = {{16, 0xFF, 0xF0}, {3, 0xFF, 0xFD}, {0, 0x00, 0x00}, {65535, 0x00, 0x01}};
    for (const auto& c : intervals) {
        EXPECT_EQ(image.SetInterval(c.interval), c.interval);
        EXPECT_EQ(h[194], c.high) << c.interval;
        EXPECT_EQ(h[195], c.low) << c.interval;
    }
    EXPECT_EQ(image.SetStartDelay(0), 0u);
    // The AND is 0xFF only if all three bytes are.
    EXPECT_EQ(h[190] & h[191] & h[192], 0xFF);
    EXPECT_EQ(image.SetStartDelay(10), 10u);
    EXPECT_EQ(h[192], 0xF5);
}

// Each step of the memory code, above the four channel bits, doubles the memory from 8192. 0xFF
// still gives 65536, the size for code 3, so the top two bits do not enlarge it. The header size
// does not grow with the memory: it alternates between 248 and 244.
TEST(HeaderFields, MemoryAndHeaderSizeFollowTheMemoryCode) {
    const struct {
        std::uint8_t config;
        std::uint32_t memory, header;
    } cases[] = {{0x0F, 8192, 248}, {0x1F, 16384, 244}, {0x2F, 32768, 248}, {0xFF, 65536, 244}};
    for (const auto& c : cases) {
        LoggerImage image;
        image.HeaderCopy()[8] = c.config;
        EXPECT_EQ(image.MemorySize(), c.memory);
        EXPECT_EQ(image.ConfigChannelCount(), 4);
        ASSERT_EQ(image.DecodeHeader(), rc::kOk);
        EXPECT_EQ(image.HeaderSize(), c.header);
        EXPECT_EQ(HeaderSizeFor(c.memory), c.header);
    }
}

TEST(HeaderFields, EnableChannelRebuildsTheLayoutAndWrapModeKeepsTheChannels) {
    ArchivePlan plan = test::UnwrappedPlan(8192, 0x01, 10);
    plan.layoutBlock = test::RawByteLayoutBlock();
    auto image = Loaded(plan);
    // Bit 7 is the wrap mode and shares this byte with the channel bits, so 0x81 is channel 0 with
    // wrapping on.
    image->SetChannelFlags(0x81);
    ASSERT_EQ(image->Layout()->MeasurementCount(), 1);  // built while only channel 0 recorded

    EXPECT_TRUE(image->EnableChannel(2, true));
    EXPECT_EQ(image->ChannelFlags(), 0x85);
    EXPECT_EQ(image->Layout()->MeasurementCount(), 2);
    // Both setters return the state after the call, not whether it succeeded: switching something
    // off returns false although it worked.
    EXPECT_FALSE(image->SetWrapMode(false));
    EXPECT_EQ(image->ChannelFlags(), 0x05);

    // Bits above 3 are not channels.
    EXPECT_FALSE(image->EnableChannel(7, true));
    // Channel 7 would fall on the wrap mode bit; had it been accepted, the flags would read 0x85
    // again instead of 0x05.
    EXPECT_FALSE(image->IsChannelEnabled(7));
    EXPECT_EQ(image->ChannelFlags(), 0x05);
    EXPECT_FALSE(image->EnableChannel(0, false));
    EXPECT_EQ(image->ChannelFlags(), 0x04);
}

TEST(HeaderFields, DescriptionKeepsAtMostFortyCharacters) {
    const std::string forty(40, 'd');
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {"Lake Temp 1998", "Lake Temp 1998"},
        {forty, forty},
        {forty + "EXTRA", forty},
        {"", ""},
    };
    for (const auto& c : cases) {
        LoggerImage image;
        // The field is the 41 bytes from 201 to 241. Filling it with 'x' first means that the
        // zeros checked below can only come from SetDescription, which must end the text and also
        // clear the field's last byte.
        std::memset(image.HeaderCopy() + 201, 'x', 41);
        EXPECT_EQ(std::string(image.SetDescription(c.text.c_str())), c.expected) << c.text;
        EXPECT_EQ(image.HeaderCopy()[201 + c.expected.size()], 0);
        EXPECT_EQ(image.HeaderCopy()[241], 0);
    }
}

TEST(HeaderFields, TextFieldsWithoutTheirZeroAreReadToTheFieldsEnd) {
    ArchivePlan plan = test::UnwrappedPlan(8192, 0x07, 3);
    // The logger text may use all 41 bytes of its field, while a description is cut at 40
    // characters even when the 41st byte is not zero.
    plan.loggerText = std::string(41, 'L');
    plan.description = std::string(40, 'D');
    BuiltArchive archive = BuildArchive(plan);
    archive.memory[241] = 'D';  // no zero anywhere in the description's field
    test::RefreshChecksum(archive.memory);
    auto image = test::LoadBuilt(archive);
    EXPECT_EQ(std::string(image->LoggerText()), std::string(41, 'L'));
    EXPECT_EQ(std::string(image->Description()), std::string(40, 'D'));
    // Reading the description leaves the header bytes as the logger sent them.
    EXPECT_EQ(image->HeaderCopy()[241], 'D');
    EXPECT_EQ(image->Data()[241], 'D');
}

// The memory is 0xFF beyond byte 181 too, so a sum over more bytes would come out larger. 182 *
// 255 = 46410 = 0xB54A is stored in bytes 182 and 183, the low byte 0x4A last.
TEST(HeaderFields, ChecksumIsTheSumOfTheFirst182Bytes) {
    LoggerImage image;
    std::memset(image.HeaderCopy(), 0xFF, 256);
    EXPECT_EQ(image.ComputedChecksum(), 182u * 255u);
    image.StoreChecksum();
    EXPECT_EQ(image.StoredChecksum(), 46410u);
    EXPECT_EQ(image.HeaderCopy()[183], 0x4A);
}

TEST(HeaderFields, StartTimesReachPast2038) {
    LoggerImage image;
    // The raw field is an unsigned 32-bit count of seconds from Epoch(). 0xF0000000 has its top
    // bit set, so a signed reading would put the start before 1980.
    const std::time_t late = image.Epoch() + std::time_t{0xF0000000};
    EXPECT_EQ(image.SetStartTime(late), late);
    EXPECT_EQ(image.RawStartTime(), 0xF0000000u);
    EXPECT_GT(image.StartTime(), std::time_t{0x7FFFFFFF});
}

// One launch to prepare again. The old start is kept only when there is a delay and that start
// lies within lead seconds of now, on either side; a negative lead leaves no such range.
struct RelaunchCase {
    const char* name;
    std::uint32_t delay;    // half-seconds
    std::int64_t oldStart;  // seconds from now
    std::int16_t lead;
    bool keepsOldStart;
};

TEST(HeaderFields, PrepareRelaunchSetsTheNextLaunch) {
    const RelaunchCase cases[] = {
        {"no delay", 0, 30, 60, false},
        {"delayed start just ahead", 20, 30, 60, true},
        {"delayed start just passed", 20, -30, 60, true},
        {"delayed start far ahead", 20, 100, 60, false},
        {"negative lead", 20, 30, -60, false},
    };
    const std::time_t now = 1700000000;
    for (const auto& c : cases) {
        ArchivePlan plan = test::UnwrappedPlan(16384, 0x06, 5);
        // With the memory code for 16384 the configuration byte is 0x1B. Its channels 0x0B and the
        // recorded 0x06 share only 0x02; adding the code bit 0x10 and the wrap bit 0x80 gives the
        // 0x92 expected below.
        plan.configChannels = 0x0B;  // channels 0, 1 and 3 fitted; channel 2 recorded anyway
        plan.wrapMode = true;
        plan.usedBlocks = 9;
        plan.startDelay = c.delay;
        auto image = Loaded(plan);
        image->SetStartTime(now + c.oldStart);

        image->PrepareRelaunch(c.lead, now);
        // Starts from the configuration byte (with its memory code bits), keeps channel 1
        // only, and keeps the wrap mode.
        EXPECT_EQ(image->ChannelFlags(), 0x92) << c.name;
        EXPECT_EQ(image->UsedBlocks(), 0) << c.name;
        // The delay is in half-seconds and the lead in seconds: a delay of 20 and a lead of 60
        // start 10 + 60 = 70 seconds from now.
        const std::time_t expected =
            c.keepsOldStart ? now + c.oldStart : now + c.delay / 2 + c.lead;
        EXPECT_EQ(image->StartTime(), expected) << c.name;
    }
}

TEST(HeaderFields, PrepareRelaunchReadsTheClock) {
    auto image = Loaded(test::UnwrappedPlan(8192, 0x01, 2));
    // The clock is read on both sides of the call, so a second that ticks over in between does not
    // fail the test.
    const std::time_t before = std::time(nullptr);
    image->PrepareRelaunch(120);
    const std::time_t after = std::time(nullptr);
    EXPECT_GE(image->StartTime(), before + 120);
    EXPECT_LE(image->StartTime(), after + 120);
}

}  // namespace
}  // namespace vs
