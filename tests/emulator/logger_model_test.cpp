/*
 * Drives a LoggerModel with command bytes and compares its answers byte for byte: wake-up,
 * identification, speed changes, archive reading, injected faults, uploads and pacing. Most tests
 * go through Pc, which stamps each byte with its own speed and clock and then drains the answers,
 * so a test sets pc.baud or pc.nowUs to imitate a wrong speed or a pause. State carries over from
 * one Send to the next, so the order of sends matters. Where a command is acknowledged by name,
 * the answer is its complement and 0xFF, as 0xBE for 0x41.
 */
#include "emulator/logger_model.h"
#include "emulator/logger_line.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

namespace vs {
namespace {

using test::Bytes;
using test::kForever;
using test::Pc;
using test::Slice;
using test::SumAnswer;
using test::WithTerminator;

// One logger variant: setUp changes a default configuration, and each entry of answers is what a
// single attention byte must draw, in order. An empty entry means silence.
struct WakeCase {
    const char* name;
    std::function<void(EmulatorConfig&)> setUp;
    std::vector<Bytes> answers;  // to D (0x44), D (0x44), ...
};

TEST(LoggerModelWakeUp, AnswersAttentionBytesAsEachVariantDoes) {
    const WakeCase cases[] = {
        {"acknowledged awake", [](EmulatorConfig&) {}, {{0x00, 0xFF}, {0x00, 0xFF}}},
        {"acknowledged asleep for two",
         [](EmulatorConfig& c) { c.asleep = 2; },
         {{0x44, 0xFF}, {0x44, 0xFF}, {0x00, 0xFF}}},
        {"never waking",
         [](EmulatorConfig& c) { c.faults.neverWake = true; },
         {{0x44, 0xFF}, {0x44, 0xFF}, {0x44, 0xFF}}},
        {"plain awake", [](EmulatorConfig& c) { c.plain = true; }, {{0x00}, {0x00}}},
        {"plain silent while waking",
         [](EmulatorConfig& c) {
             c.plain = true;
             c.asleep = 2;
         },
         {{}, {}, {0x00}}},
        {"plain echoing while waking",
         [](EmulatorConfig& c) {
             c.plain = true;
             c.plainEchoes = true;
             c.asleep = 1;
         },
         {{0x44}, {0x00}}},
    };
    for (const WakeCase& c : cases) {
        SCOPED_TRACE(c.name);
        EmulatorConfig config;
        c.setUp(config);
        // A new logger for each case starts the count of sleeping bytes afresh. With asleep = 2
        // the first two attention bytes are echoed as 0x44 and the third gets 0x00.
        Pc pc(config);
        for (const Bytes& expected : c.answers) {
            EXPECT_EQ(pc.Send({0x44}), expected);
        }
    }
}

TEST(LoggerModelWakeUp, SleepingLoggerIgnoresCommandsAndWakesOnABreak) {
    EmulatorConfig config;
    // So large a count keeps the few attention bytes sent here from waking the logger, which
    // leaves the break as the cause.
    config.asleep = 1000;
    Pc pc(config);
    EXPECT_EQ(pc.Send({0x41, 0x4A}), Bytes{});
    EXPECT_EQ(pc.Send({0x44}), (Bytes{0x44, 0xFF}));
    pc.logger.OnBreak(true, pc.nowUs);
    // The break is given as two edges, here 3 s apart.
    pc.logger.OnBreak(false, pc.nowUs + 3000000);
    EXPECT_EQ(pc.Send({0x44}), (Bytes{0x00, 0xFF}));
}

TEST(LoggerModelIdentification, AnswersWithLevelDeviceTypeConfigurationAndSerial) {
    Pc pc;
    const auto& header = pc.Archive(3).memory;
    // 16 KB (memory code 1) with four channels fitted: configuration byte 1F.
    ASSERT_EQ(header[8], 0x1F);
    // The count 7 covers level, device type, configuration and the four serial bytes, but not the
    // closing 0xFF.
    EXPECT_EQ(pc.Send({0x41}),
              (Bytes{0xBE, 0xFF, 7, 5, 8, 0x1F, header[0], header[1], header[2], header[3], 0xFF}));

    EmulatorConfig plain;
    plain.plain = true;
    Pc plainPc(plain);
    const Bytes answer = plainPc.Send({0x41});
    // The plain variant sends neither acknowledgement nor terminator, so the answer is the count
    // byte and the eight bytes it announces.
    ASSERT_EQ(answer.size(), 9u);
    EXPECT_EQ(answer[0], 8);  // count, then level at 1 and device type at 3
    EXPECT_EQ(answer[1 + 1], 5);
    EXPECT_EQ(answer[1 + 3], 8);

    EmulatorConfig wrong;
    wrong.faults.identDeviceType = 7;
    Pc wrongPc(wrong);
    // Index 4 is the device type: acknowledgement, 0xFF, count and level come before it.
    EXPECT_EQ(wrongPc.Send({0x41})[4], 7);
}

TEST(LoggerModelSpeed, MaskAnswerAndItsFaults) {
    // The mask follows the acknowledgement without a closing 0xFF. Its bits stand for speed codes:
    // 0x1F offers codes 0 to 4.
    EXPECT_EQ(Pc().Send({0x4A}), (Bytes{0xB5, 0xFF, 0x1F}));
    EmulatorConfig none;
    none.faults.maskAck = MaskAcknowledgement::kNone;
    EXPECT_EQ(Pc(none).Send({0x4A}), Bytes{});
    EmulatorConfig wrong;
    wrong.faults.maskAck = MaskAcknowledgement::kWrong;
    EXPECT_EQ(Pc(wrong).Send({0x4A}), Bytes{0xFF});
}

TEST(LoggerModelSpeed, SwitchesAfterTheEchoAndFallsBackOnGarbage) {
    Pc pc;
    pc.Send({0x49});
    // SendRaw keeps the speed of each answered byte, which Send would drop.
    const std::vector<PeerByte> echo = pc.SendRaw({0x04});
    ASSERT_EQ(echo.size(), 2u);
    EXPECT_EQ(echo[0].value, 0x04);
    EXPECT_EQ(echo[1].baud, 1200u);  // the echo still goes at the old speed
    EXPECT_EQ(pc.logger.Baud(), 57600u);

    pc.baud = 57600;
    const std::vector<PeerByte> attention = pc.SendRaw({0x44});
    ASSERT_EQ(attention.size(), 2u);
    EXPECT_EQ(attention[0].baud, 57600u);
    EXPECT_EQ(pc.Send({0x4D, 0x13}), (Bytes{0xB2, 0xFF, 0x13, 0xFF}));

    // The PC went back to 1200 without telling the logger: its first byte is garbage.
    pc.baud = 1200;
    // The logger still listens at 57600, so this byte is lost, but it also brings the logger back
    // to 1200. That is why the same byte is answered on the second try.
    EXPECT_EQ(pc.Send({0x44}), Bytes{});
    EXPECT_EQ(pc.logger.Baud(), 1200u);
    EXPECT_EQ(pc.Send({0x44}), (Bytes{0x00, 0xFF}));

    const EmulatorCounters& counters = pc.logger.Counters();
    EXPECT_EQ(counters.garbled, 1u);
    // At 57600 the logger got 0x44, 0x4D and 0x13 and sent 2 + 4 bytes. The garbled byte counts at
    // the PC's speed, so 1200 has 0x49, 0x04 and two 0x44 received, against three answers of two
    // bytes.
    EXPECT_EQ(counters.receivedAtBaud.at(57600), 3u);
    EXPECT_EQ(counters.sentAtBaud.at(57600), 6u);
    EXPECT_EQ(counters.receivedAtBaud.at(1200), 4u);
    EXPECT_EQ(counters.sentAtBaud.at(1200), 6u);
    EXPECT_EQ(counters.answers, 6u);
    // Each byte takes ten bit times, and both directions are added up: 3 + 6 bytes at 57600 and 4
    // + 6 at 1200, about 0.085 s.
    EXPECT_DOUBLE_EQ(LineSeconds(counters), 10.0 * (9 / 57600.0 + 10 / 1200.0));
}

TEST(LoggerModelSpeed, RefusesCodesNotOfferedAndEndsEveryConversationAt1200) {
    EmulatorConfig config;
    config.speedMask = 0x01;
    Pc pc(config);
    // Mask 0x01 offers code 0 alone. The command is acknowledged, but code 4 gets no echo and the
    // speed stays.
    EXPECT_EQ(pc.Send({0x49, 0x04}), (Bytes{0xB6, 0xFF}));
    EXPECT_EQ(pc.logger.Baud(), 1200u);

    Pc fast;
    fast.ChangeSpeed(3);
    EXPECT_EQ(fast.Send({0x48}), Bytes{0xFF});
    EXPECT_EQ(fast.logger.Baud(), 1200u);

    // A PC that vanished at a raised speed finds the logger at 1200 next time.
    Pc left;
    left.ChangeSpeed(4);
    left.baud = 1200;
    // Six idle seconds let the logger drop back by itself. Without them this first byte would
    // arrive garbled, as in the test above.
    left.nowUs += 6000000;
    EXPECT_EQ(left.Send({0x44}), (Bytes{0x00, 0xFF}));
}

TEST(LoggerModelArchive, PointerSelectsAndReportsArchives) {
    Pc pc;
    // 0x52 in place of an archive number asks for the current archive: after the echo comes its
    // number, 3.
    EXPECT_EQ(pc.Send({0x4C, 0x52}), (Bytes{0xB3, 0xFF, 0x52, 0xFF, 3, 0xFF}));
    EXPECT_EQ(pc.Send({0x4C, 0x05}), (Bytes{0xB3, 0xFF, 0x05, 0xFF}));
    EXPECT_EQ(pc.logger.SelectedArchive(), 5);
    // Archives run from 0 to 7, so 8 is not echoed and the earlier selection stands.
    EXPECT_EQ(pc.Send({0x4C, 0x08}), (Bytes{0xB3, 0xFF}));
    EXPECT_EQ(pc.logger.SelectedArchive(), 5);
}

TEST(LoggerModelArchive, SendsHeaderThenBlocksEachSummedByTheNextQ) {
    Pc pc;
    pc.Send({0x4C, 0x07});
    const auto& memory = pc.Archive(7).memory;
    const Bytes header = Slice(memory, 0, 256);
    const Bytes first = Slice(memory, 256, 256);
    EXPECT_EQ(pc.Send({0x51}), SumAnswer({}));  // nothing sent yet
    EXPECT_EQ(pc.Send({0x44}), (Bytes{0x00, 0xFF}));
    EXPECT_EQ(pc.Send({0x45}), WithTerminator(header));
    EXPECT_EQ(pc.Send({0x51}), SumAnswer(header));
    EXPECT_EQ(pc.Send({0x45}), WithTerminator(first));
    EXPECT_EQ(pc.Send({0x51}), SumAnswer(first));

    // Attention starts over at the header; past the end of memory there is nothing more.
    EXPECT_EQ(pc.Send({0x44, 0x45}).size(), 2u + 257u);
    // Block 0 went out with the attention byte just above, so the loop starts at 1 and ends with
    // the last 256 bytes of memory.
    for (std::size_t block = 1; block < memory.size() / 256; ++block) {
        ASSERT_EQ(pc.Send({0x45}), WithTerminator(Slice(memory, block * 256, 256)));
    }
    EXPECT_EQ(pc.Send({0x45}), Bytes{});
}

TEST(LoggerModelArchive, CorruptsOneBlockOnceKeepingTheSumOfItsMemory) {
    EmulatorConfig config;
    config.faults.corruptBlock = 2;
    Pc pc(config);
    const Bytes truth = Slice(pc.Archive(3).memory, 512, 256);
    // Attention rewinds to the header, then blocks 0 and 1 are fetched and summed. The next 0x45
    // therefore sends block 2, the bytes from 512 to 767.
    pc.Send({0x44, 0x45, 0x51, 0x45, 0x51});

    Bytes spoilt = pc.Send({0x45});
    spoilt.pop_back();
    int differing = 0;
    for (std::size_t i = 0; i < truth.size(); ++i) {
        differing += spoilt[i] != truth[i];
        // The changed byte was not zero and does not become zero, so the pattern of zeros in the
        // block is kept.
        EXPECT_EQ(spoilt[i] == 0, truth[i] == 0) << "at " << i;
    }
    EXPECT_EQ(differing, 1);
    // With a single byte changed, the sum of the received block cannot equal this one, so a PC can
    // tell that the block is spoilt.
    EXPECT_EQ(pc.Send({0x51}), SumAnswer(truth));

    pc.Send({0x44, 0x45, 0x51, 0x45, 0x51});
    EXPECT_EQ(pc.Send({0x45}), WithTerminator(truth));
}

TEST(LoggerModelArchive, HeaderFaultsGoOutInTheHeaderBlock) {
    EmulatorConfig config;
    // One bit for each archive; this one is for archive 3.
    config.faults.wrongHeaderChecksum = 1u << 3;
    config.faults.headerDeviceType = 7;
    Pc pc(config);
    const auto& memory = pc.Archive(3).memory;
    Bytes header = pc.Send({0x44, 0x45});
    // Drops the two bytes that answer attention, and the next line drops the terminator, so that
    // indices match offsets in memory.
    header.erase(header.begin(), header.begin() + 2);
    header.pop_back();
    EXPECT_EQ(header[7], 7);
    const unsigned stored = memory[182] << 8 | memory[183];
    // The checksum is stored high byte first, and the fault sends it one too high.
    EXPECT_EQ(header[182] << 8 | header[183], stored + 1);
    EXPECT_EQ(pc.Send({0x51}), SumAnswer(header));  // the logger sums what it sent

    pc.Send({0x4C, 0x02, 0x44});
    EXPECT_EQ(pc.Send({0x45})[182], pc.Archive(2).memory[182]);  // only archive 3 is wrong
}

TEST(LoggerModelFaults, NegotiationAndLineTestFaults) {
    EmulatorConfig extraFf;
    extraFf.faults.ffAfterNegotiation = true;
    Pc fast(extraFf);
    fast.ChangeSpeed(4);
    EXPECT_EQ(fast.Send({0x44, 0x4D, 0xFE}), (Bytes{0x00, 0xFF, 0xB2, 0xFF, 0xFE, 0xFF}));
    // The echoed 0xFF and its terminator are followed by one extra 0xFF. The value 0xFE before it
    // drew none.
    EXPECT_EQ(fast.Send({0x4D, 0xFF}), (Bytes{0xB2, 0xFF, 0xFF, 0xFF, 0xFF}));
    Pc slow(extraFf);
    slow.ChangeSpeed(0);
    // At code 0 the extra byte already follows the first attention answer, and it comes only once.
    EXPECT_EQ(slow.Send({0x44}), (Bytes{0x00, 0xFF, 0xFF}));
    EXPECT_EQ(slow.Send({0x44}), (Bytes{0x00, 0xFF}));

    EmulatorConfig wrongEcho;
    wrongEcho.faults.wrongEchoBaud = 57600;
    Pc at57600(wrongEcho);
    at57600.ChangeSpeed(4);
    // At the faulty speed 0x13 comes back as 0x12, while the 0x14 after it is echoed correctly.
    EXPECT_EQ(at57600.Send({0x4D, 0x13}), (Bytes{0xB2, 0xFF, 0x12, 0xFF}));
    EXPECT_EQ(at57600.Send({0x4D, 0x14}), (Bytes{0xB2, 0xFF, 0x14, 0xFF}));
    Pc at38400(wrongEcho);
    at38400.ChangeSpeed(3);
    EXPECT_EQ(at38400.Send({0x4D, 0x13}), (Bytes{0xB2, 0xFF, 0x13, 0xFF}));
}

TEST(LoggerModelFaults, PulledCableSilencesBothDirections) {
    EmulatorConfig afterReceived;
    afterReceived.faults.silentAfterReceived = 3;
    Pc pc(afterReceived);
    // The third byte is still answered in full; the fourth is neither answered nor counted.
    EXPECT_EQ(pc.Send({0x44, 0x44, 0x44}).size(), 6u);
    EXPECT_EQ(pc.Send({0x44}), Bytes{});
    EXPECT_TRUE(pc.logger.CablePulled());
    EXPECT_EQ(pc.logger.Counters().bytesReceived, 3u);

    EmulatorConfig afterSent;
    afterSent.faults.silentAfterSent = 3;
    Pc cut(afterSent);
    EXPECT_EQ(cut.Send({0x44}), (Bytes{0x00, 0xFF}));
    // The limit of three bytes falls inside the second answer, which loses its terminator.
    EXPECT_EQ(cut.Send({0x44}), Bytes{0x00});
    EXPECT_EQ(cut.Send({0x44}), Bytes{});
}

TEST(LoggerModelCommands, UploadEchoesParametersAndReadingIsFiveNonzeroBytes) {
    Pc pc;
    EXPECT_EQ(pc.Send({0x42, 58}), (Bytes{0xFF, 0xFF}));
    for (int i = 0; i < 58; ++i) {
        const auto v = static_cast<std::uint8_t>(0x40 + i);  // D (0x44) among them is a value here
        // The values run from 0x40 to 0x79. Until all 58 are in, each is echoed and none is taken
        // as a command.
        ASSERT_EQ(pc.Send({v}), (Bytes{v, 0xFF}));
    }
    EXPECT_EQ(pc.logger.UploadedParameters().size(), 58u);
    // The count is used up, so 0x44 is attention again.
    EXPECT_EQ(pc.Send({0x44}), (Bytes{0x00, 0xFF}));

    const Bytes reading = pc.Send({0x43});
    ASSERT_EQ(reading.size(), 6u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_NE(reading[i], 0);
    }
    EXPECT_EQ(reading[5], 0xFF);
    EXPECT_EQ(pc.Send({0x46, 0x47, 0x48, 0x4B}), (Bytes{0xFF, 0xFF, 0xFF, 0xB4, 0xFF}));
    EXPECT_EQ(pc.Send({0x4E, 0x50}), Bytes{});
}

TEST(LoggerModelPacing, AnswerBytesFollowAtTheByteTimeAfterTheLatency) {
    // Ten bits at 1200 last 8333.3 us and at 57600 173.6 us; both are rounded up.
    EXPECT_EQ(AnswerQueue::ByteTimeUs(1200), 8334u);
    EXPECT_EQ(AnswerQueue::ByteTimeUs(57600), 174u);

    EmulatorConfig config;
    config.pace = true;
    config.latencyUs = 2000;
    LoggerModel logger(config);
    logger.OnReceive(0x44, 1200, 0);
    logger.OnReceive(0x44, 1200, 1000);  // its answer waits for the line
    ASSERT_EQ(logger.NextReady(), std::optional<std::uint64_t>(2000 + 8334));
    std::vector<PeerByte> out;
    logger.TakeReady(2000 + 8334 - 1, out);
    EXPECT_TRUE(out.empty());
    logger.TakeReady(kForever, out);
    ASSERT_EQ(out.size(), 4u);
    for (std::size_t i = 0; i < out.size(); ++i) {
        // The bytes are due at 10334, 18668, 27002 and 35336 us. The second answer's latency ends
        // at 3000, but the line is busy until 18668, so its bytes follow on without a gap.
        EXPECT_EQ(out[i].readyUs, 2000 + 8334 * (i + 1)) << i;
    }
    EXPECT_FALSE(logger.NextReady());

    // A later answer starts after its own latency, at the logger's current speed.
    logger.OnReceive(0x49, 1200, 100000);
    logger.OnReceive(0x04, 1200, 200000);
    logger.OnReceive(0x44, 57600, 300000);
    out.clear();
    logger.TakeReady(kForever, out);
    ASSERT_EQ(out.size(), 6u);
    EXPECT_EQ(out[0].readyUs, 100000u + 2000 + 8334);
    // Bytes 0 to 3 answer the speed command and its code at 1200; from byte 4 on, the byte time is
    // 174 us.
    EXPECT_EQ(out[4].readyUs, 300000u + 2000 + 174);
    EXPECT_EQ(out[5].readyUs, 300000u + 2000 + 2 * 174);

    EmulatorConfig unpaced;
    unpaced.latencyUs = 500;
    LoggerModel quick(unpaced);
    quick.OnReceive(0x44, 1200, 7000);
    out.clear();
    quick.TakeReady(kForever, out);
    ASSERT_EQ(out.size(), 2u);
    // Without pacing no byte time is added: the last byte is due at 7000 + 500.
    EXPECT_EQ(out[1].readyUs, 7500u);
}

}  // namespace
}  // namespace vs
