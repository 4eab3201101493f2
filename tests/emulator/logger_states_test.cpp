// The logger as a download finds it from one visit to the next: a deployment that records on
// during and between sessions, a relaunch by someone else, slots that hold nothing, and a
// logger that answers one archive with another's memory.
#include <gtest/gtest.h>

#include <algorithm>

#include "emulator/logger_line.h"
#include "emulator/recording.h"
#include "support/image_fixtures.h"

namespace vs {
namespace {

using test::Bytes;
using test::Pc;
using test::WithTerminator;

// The header block of `archive` as the logger sends it.
Bytes HeaderBlock(Pc& pc, std::uint8_t archive) {
    // Selects the archive first; the attention byte below then rewinds to its header.
    EXPECT_EQ(pc.Send({0x4C, archive}), (Bytes{0xB3, 0xFF, archive, 0xFF}));
    Bytes block = pc.Send({0x44, 0x45});
    // Removes the answer to attention. The terminator stays, so the block has 257 bytes.
    block.erase(block.begin(), block.begin() + 2);
    return block;
}

// The 58-byte launch upload, with the current deployment's own parameters.
void Relaunch(Pc& pc) {
    const auto& memory = pc.Archive(pc.logger.CurrentArchive()).memory;
    Bytes upload = {0x42, 58};
    // Offsets 186 to 243 are the 58 parameter bytes that the count above announces.
    upload.insert(upload.end(), memory.begin() + 186, memory.begin() + 244);
    pc.Send(upload);
}

std::uint64_t Recorded(const Pc& pc, int archive) {
    return RecordedSamples(pc.Archive(archive));
}

TEST(LoggerStates, TheCurrentDeploymentRecordsOnAtEachSessionUntilStopped) {
    EmulatorConfig config;
    config.recordPerIdentification = 10;
    Pc pc(config);
    ASSERT_EQ(Recorded(pc, 3), 900u);
    pc.Send({0x41});
    pc.Send({0x41});
    // Two identifications add ten samples each: 900 + 20.
    EXPECT_EQ(Recorded(pc, 3), 920u);
    // A logger fresh from the default configuration shows what archive 2 held, so only the current
    // archive may grow.
    EXPECT_EQ(Recorded(pc, 2), RecordedSamples(LoggerModel(EmulatorConfig{}).Archive(2)));

    pc.Send({0x46});  // stopped
    // Identification still answers after the stop but no longer adds samples.
    pc.Send({0x44, 0x41});
    EXPECT_EQ(Recorded(pc, 3), 920u);

    // A launch records into the next slot; what the last deployment recorded stays.
    Relaunch(pc);
    ASSERT_EQ(pc.logger.CurrentArchive(), 4);
    pc.Send({0x44, 0x41});
    EXPECT_EQ(Recorded(pc, 4), 10u);
    EXPECT_EQ(Recorded(pc, 3), 920u);
    ResultCode loaded = 1;
    test::LoadBuilt(pc.Archive(4), &loaded);
    EXPECT_EQ(loaded, rc::kOk);
}

TEST(LoggerStates, TheCurrentDeploymentRecordsOnByTheLinesClock) {
    EmulatorConfig config;
    config.recordEveryMs = 100;
    Pc pc(config);
    pc.nowUs = 1000000;
    pc.Send({0x44});
    // One second on the line's clock at 100 ms a sample gives ten more.
    EXPECT_EQ(Recorded(pc, 3), 910u);
    pc.nowUs += 250000;
    pc.Send({0x44});
    // The send above moved the clock by 1 ms, so 251 ms have passed. Only whole periods count,
    // which makes two samples.
    EXPECT_EQ(Recorded(pc, 3), 912u);
}

TEST(LoggerStates, ARelaunchElsewhereStartsTheNextDeploymentAfterTheLastSample) {
    EmulatorConfig config;
    config.recordPerIdentification = 5;
    Pc pc(config);
    // Loaded before the relaunch, to compare number, description and times with the next
    // deployment.
    const auto before = test::LoadBuilt(pc.Archive(3));
    pc.logger.RelaunchElsewhere();
    EXPECT_EQ(pc.logger.CurrentArchive(), 4);
    EXPECT_TRUE(pc.logger.Recording());
    EXPECT_EQ(pc.Send({0x4C, 0x52}), (Bytes{0xB3, 0xFF, 0x52, 0xFF, 4, 0xFF}));
    // The new deployment starts without samples, and this identification records its first five.
    pc.Send({0x41});

    const auto next = test::LoadBuilt(pc.Archive(4));
    EXPECT_EQ(next->DeploymentNumber(), before->DeploymentNumber() + 1);
    EXPECT_STREQ(next->Description(), before->Description());
    EXPECT_EQ(next->PointCount(), 5u);
    std::time_t lastBefore = 0;
    std::uint8_t half = 0;
    before->SampleTime(before->PointCount() - 1, lastBefore, half);
    EXPECT_GT(next->StartTime(), lastBefore);
    // The old archive must equal that of an untouched logger with the same configuration.
    EXPECT_EQ(pc.Archive(3).File(), LoggerModel(config).Archive(3).File());  // kept as it was
}

TEST(LoggerStates, AnEmptySlotIsAllFfOrAllZeroAndOnlyTheZerosPassTheHeaderChecksum) {
    EmulatorConfig config;
    // Both settings are bit masks with one bit for each archive: 5 is erased to 0xFF, 6 is cleared
    // to zero.
    config.erasedArchives = 1u << 5;
    config.clearedArchives = 1u << 6;
    Pc pc(config);
    EXPECT_TRUE(pc.logger.EmptySlot(5));
    EXPECT_FALSE(pc.logger.EmptySlot(4));
    const Bytes erased = HeaderBlock(pc, 5);
    const Bytes cleared = HeaderBlock(pc, 6);
    EXPECT_EQ(erased, WithTerminator(Bytes(256, 0xFF)));
    EXPECT_EQ(cleared, WithTerminator(Bytes(256, 0x00)));
    // Adds up the first 182 bytes and compares the low 16 bits with the value stored high byte
    // first at 182. The erased slot gives 182 * 255 = 46410 against 65535; the cleared one gives 0
    // against 0, so a reader must look at the device type too.
    auto checksumMatches = [](const Bytes& h) {
        unsigned sum = 0;
        for (std::size_t i = 0; i < 182; ++i)
            sum += h[i];
        return (sum & 0xFFFF) == static_cast<unsigned>(h[182] << 8 | h[183]);
    };
    EXPECT_FALSE(checksumMatches(erased));
    EXPECT_TRUE(checksumMatches(cleared));  // but its device type is 0
    EXPECT_EQ(cleared[7], 0);
}

TEST(LoggerStates, ANewLoggerIdentifiesItselfRecordsNothingAndCanBeLaunched) {
    EmulatorConfig config;
    // All eight bits are set, so no slot holds a deployment.
    config.erasedArchives = 0xFF;
    config.recordPerIdentification = 10;
    Pc pc(config);
    EXPECT_FALSE(pc.logger.Recording());
    const Bytes identity = pc.Send({0x41});
    ASSERT_EQ(identity.size(), 11u);
    EXPECT_EQ(identity[3], config.level);
    EXPECT_EQ(identity[4], 8);  // device type
    // The serial number follows the configuration byte, high byte first.
    EXPECT_EQ(identity[6] << 24 | identity[7] << 16 | identity[8] << 8 | identity[9],
              static_cast<int>(config.serialNumber));
    // The identification above adds nothing, although ten samples are configured for each, because
    // no deployment is recording.
    EXPECT_EQ(Recorded(pc, 3), 0u);

    pc.logger.RelaunchElsewhere();
    ASSERT_EQ(pc.logger.CurrentArchive(), 4);
    EXPECT_FALSE(pc.logger.EmptySlot(4));
    pc.Send({0x41});
    ResultCode loaded = 1;
    const auto first = test::LoadBuilt(pc.Archive(4), &loaded);
    ASSERT_EQ(loaded, rc::kOk);
    // With the slots erased, the serial number in the new header has to come from the
    // configuration.
    EXPECT_EQ(first->SerialNumber(), config.serialNumber);
    EXPECT_EQ(first->PointCount(), 10u);
}

TEST(LoggerStates, ADuplicateArchiveIsAnsweredWithTheOthersMemory) {
    EmulatorConfig config;
    // A request for archive 6 is answered from archive 5.
    config.faults.duplicateArchive = std::pair<std::uint8_t, std::uint8_t>{6, 5};
    Pc pc(config);
    const Bytes five(pc.Archive(5).memory.begin(), pc.Archive(5).memory.begin() + 256);
    const Bytes four(pc.Archive(4).memory.begin(), pc.Archive(4).memory.begin() + 256);
    EXPECT_EQ(HeaderBlock(pc, 6), WithTerminator(five));
    // The swap holds for the data blocks as well as for the header.
    EXPECT_EQ(pc.Send({0x45}), WithTerminator(test::Slice(pc.Archive(5).memory, 256, 256)));
    // Archives 5 and 4 still answer with their own memory.
    EXPECT_EQ(HeaderBlock(pc, 5), WithTerminator(five));
    EXPECT_EQ(HeaderBlock(pc, 4), WithTerminator(four));
}

}  // namespace
}  // namespace vs
