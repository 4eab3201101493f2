// The logger between deployments: a reading that comes a little after it was asked for, a
// stop that ends the recording, and a launch upload that starts an empty deployment in the
// next archive slot with the uploaded parameters.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "emulator/deployment_cycle.h"
#include "emulator/logger_model.h"
#include "support/image_fixtures.h"

namespace vs {
namespace {

// Given to TakeReady as the current time, it makes every waiting byte due, however long its delay.
constexpr std::uint64_t kForever = std::numeric_limits<std::uint64_t>::max();

// The launch bytes of archive `number`'s header with another description and interval.
std::vector<std::uint8_t> ChangedLaunch(const BuiltArchive& archive, const char* description,
                                        std::uint16_t storedInterval) {
    // Index i of this copy is header byte 186 + i, which is why the positions below are written as
    // a header offset minus 186.
    std::vector<std::uint8_t> launch(
        archive.memory.begin() + kLaunchParameterOffset,
        archive.memory.begin() + kLaunchParameterOffset + kLaunchParameterCount);
    // Clears the whole 41-byte field first, so a shorter text leaves nothing of the old one behind
    // and is ended by a zero. The description must therefore have at most 40 characters.
    std::fill(launch.begin() + (201 - 186), launch.begin() + (242 - 186), 0);
    std::memcpy(&launch[201 - 186], description, std::strlen(description));
    // The interval is stored high byte first as its 16-bit negative: 0xFFF0 is read back as
    // 0x10000 - 0xFFF0 = 16, and 0xFFFD as 3.
    launch[194 - 186] = static_cast<std::uint8_t>(storedInterval >> 8);
    launch[195 - 186] = static_cast<std::uint8_t>(storedInterval);
    return launch;
}

TEST(DeploymentCycle, ALaunchedArchiveIsAnEmptyDeploymentOfTheSameLogger) {
    for (std::uint32_t memory : {8192u, 16384u, 32768u, 65536u}) {
        SCOPED_TRACE(memory);
        EmulatorConfig config;
        config.memorySize = memory;
        const LoggerModel logger(config);
        const BuiltArchive& current = logger.Archive(config.currentArchive);
        const std::vector<std::uint8_t> launch = ChangedLaunch(current, "Next one", 0xFFF0);

        // A span of fixed extent must be given exactly that many elements, so the literal 58 has
        // to stay equal to kLaunchParameterCount.
        const BuiltArchive next = LaunchedArchive(
            current, std::span<const std::uint8_t, kLaunchParameterCount>(launch.data(), 58));
        EXPECT_EQ(next.usedLength, current.headerSize + 1);
        ResultCode result = 1;
        const auto image = test::LoadBuilt(next, &result);
        ASSERT_EQ(result, rc::kOk);
        const auto before = test::LoadBuilt(current);
        EXPECT_EQ(image->SerialNumber(), before->SerialNumber());
        EXPECT_EQ(image->DeploymentNumber(), before->DeploymentNumber() + 1);
        EXPECT_STREQ(image->Description(), "Next one");
        EXPECT_EQ(image->Interval(), 16u);
        EXPECT_EQ(image->PointCount(), 0u);
    }
}

TEST(DeploymentCycle, ReadingsComeALittleLaterStopEndsTheRecordingALaunchStartsTheNext) {
    EmulatorConfig config;
    LoggerModel logger(config);
    std::uint64_t now = 1000;
    std::vector<PeerByte> heard;
    // Hands the logger one byte at 1200 baud and moves the clock on by 1000, so successive bytes
    // never share a time.
    const auto send = [&](std::uint8_t b) {
        logger.OnReceive(b, 1200, now);
        now += 1000;
    };

    send(0x43);
    ASSERT_TRUE(logger.NextReady().has_value());
    // The request arrived at 1000, before send advanced the clock, so the delay is counted from
    // there and not from now.
    EXPECT_GE(*logger.NextReady(), 1000 + kReadingDelayUs);
    logger.TakeReady(kForever, heard);
    EXPECT_EQ(heard.size(), 6u);

    EXPECT_TRUE(logger.Recording());
    send(0x46);
    EXPECT_FALSE(logger.Recording());

    const std::uint8_t current = config.currentArchive;
    const std::vector<std::uint8_t> launch =
        ChangedLaunch(logger.Archive(current), "Relaunched", 0xFFFD);
    // An upload is the command byte, the number of parameters and then the parameters themselves.
    // The launch bytes were copied beforehand, from the archive that was still current.
    send(0x42);
    send(58);
    for (std::uint8_t v : launch)
        send(v);
    EXPECT_EQ(logger.UploadedParameters(), launch);
    // The stop above had ended the recording; completing the upload starts it again, in the next
    // slot.
    EXPECT_TRUE(logger.Recording());
    EXPECT_EQ(logger.CurrentArchive(), NextArchiveSlot(current));
    const auto image = test::LoadBuilt(logger.Archive(NextArchiveSlot(current)));
    ASSERT_TRUE(image);
    EXPECT_STREQ(image->Description(), "Relaunched");
    EXPECT_EQ(image->Interval(), 3u);
    // The archive it recorded into is the oldest, 0 following 7.
    EXPECT_EQ(NextArchiveSlot(7), 0);
}

}  // namespace
}  // namespace vs
