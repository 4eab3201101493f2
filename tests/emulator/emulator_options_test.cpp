/*
 * Turns lists of command-line options into an EmulatorConfig and checks the fields they set,
 * without starting an emulator. An accepted list gives a configuration; a refused one gives an
 * empty optional and puts the reason into the string the caller passes. Choices of several
 * archives end up either as flags in the archives array, which WrappedArchives gathers, or as
 * masks in which bit n stands for archive n.
 */
#include "emulator/emulator_options.h"

#include <gtest/gtest.h>

namespace vs {
namespace {

// The slots come out in ascending order, so the result can be compared directly with a list such
// as {1, 6}.
std::vector<int> WrappedArchives(const EmulatorConfig& config) {
    std::vector<int> wrapped;
    for (int n = 0; n < kArchiveCount; ++n) {
        if (config.archives[n].wrapped)
            wrapped.push_back(n);
    }
    return wrapped;
}

TEST(EmulatorOptions, NoOptionsGiveTheDefaultLogger) {
    const std::optional<EmulatorConfig> config = ConfigFromArguments({});
    ASSERT_TRUE(config.has_value());
    const EmulatorConfig defaults;
    EXPECT_EQ(config->memorySize, defaults.memorySize);
    EXPECT_EQ(config->currentArchive, defaults.currentArchive);
    EXPECT_EQ(WrappedArchives(*config), WrappedArchives(defaults));
    EXPECT_EQ(config->faults.wrongEchoValue, defaults.faults.wrongEchoValue);
    EXPECT_FALSE(config->faults.corruptBlock.has_value());
}

// The wrapped archives named are those after the move to the new current archive, whatever
// the order of the options, and the wrap options reach each of them.
TEST(EmulatorOptions, WrapOptionsApplyToTheArchivesNamedAfterTheCurrentOneMoved) {
    const std::optional<EmulatorConfig> config = ConfigFromArguments(
        {"--archives-wrapped", "1,6", "--wrap-count", "5", "--current", "6", "--memory", "64",
         "--corrupt-block", "3", "--mask-ack", "none", "--wrong-header-checksum", "0,7"});
    ASSERT_TRUE(config.has_value());
    // The option counts in units of 1024 bytes: 64 * 1024 = 65536.
    EXPECT_EQ(config->memorySize, 65536u);
    EXPECT_EQ(config->currentArchive, 6);
    EXPECT_EQ(WrappedArchives(*config), (std::vector<int>{1, 6}));
    EXPECT_EQ(config->archives[1].wrapCount, 5);
    EXPECT_EQ(config->archives[6].wrapCount, 5);
    EXPECT_EQ(config->faults.corruptBlock, 3u);
    EXPECT_EQ(config->faults.maskAck, MaskAcknowledgement::kNone);
    // Archives 0 and 7 set bits 0 and 7: 0x01 + 0x80 = 0x81.
    EXPECT_EQ(config->faults.wrongHeaderChecksum, 0x81);
}

TEST(EmulatorOptions, SlotsRecordingAndDuplicatesReachTheConfiguration) {
    const std::optional<EmulatorConfig> config = ConfigFromArguments(
        {"--erased-archives", "0,1", "--cleared-archives", "7", "--duplicate-archive", "6=5",
         "--record-per-session", "3", "--record-every-ms", "50"});
    ASSERT_TRUE(config.has_value());
    EXPECT_EQ(config->erasedArchives, 0x03);
    EXPECT_EQ(config->clearedArchives, 0x80);
    EXPECT_EQ(config->faults.duplicateArchive, (std::pair<std::uint8_t, std::uint8_t>{6, 5}));
    EXPECT_EQ(config->recordPerIdentification, 3u);
    EXPECT_EQ(config->recordEveryMs, 50u);
}

TEST(EmulatorOptions, ABadValueIsRefusedWithTheParsersReason) {
    // Both halves of N=M are required and must name slots from 0 to 7, so a lone 6 is refused and
    // so is 6=8, one past the last slot.
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"--memory", "12"}, "--memory"},
        {{"--duplicate-archive", "6"}, "N=M"},
        {{"--duplicate-archive", "6=8"}, "N=M"},
        {{"--erased-archives", "8"}, "--erased-archives"},
    };
    for (const auto& [arguments, words] : cases) {
        std::string error;
        EXPECT_FALSE(ConfigFromArguments(arguments, &error).has_value()) << arguments[1];
        EXPECT_NE(error.find(words), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace vs
