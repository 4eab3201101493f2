/*
 * Drives archive transfers against a scripted logger and checks what lands in the image, which
 * bytes the PC sends and how many are left on the line. Each test connects and reads the header
 * block, then prepares and reads block by block, and in some cases completes. With checksums on,
 * the sum of a block is asked for before the next block is fetched, so damage to one block shows
 * up an exchange later. The logger's answers are queued before the call that needs them, in the
 * order the session will ask.
 */
#include <gtest/gtest.h>

#include <string>

#include "protocol/archive_session.h"
#include "protocol/session_script.h"
#include "support/image_fixtures.h"

namespace vs::test {
namespace {

constexpr std::uint8_t kSentinel = 0x77;  // a byte after the transfer, to see what was read

// A session connected to a scripted logger and past its header, with or without checksums.
class TransferTest : public ::testing::Test {
protected:
    // Queues the connect and header answers together and runs both steps, so a test scripts only
    // what follows. The session's checksum mode is asserted because the number and order of later
    // exchanges depend on it.
    void Connect(const Bytes& memory, bool checksums, const Bytes& afterHeader = {}) {
        memory_ = memory;
        if (checksums) {
            ScriptConnect(wire.peer);
        } else {
            // A logger that does not know J (0x4A): no checksums.
            wire.peer.On(0x44, {0x00, 0xFF})
                .On(0x41, IdentificationAnswer({5, 8}))
                .On(0x4A, {0x00, 0xFF});
        }
        ScriptHeader(wire.peer, memory, afterHeader);
        session.SetPort(1);
        ASSERT_EQ(session.Connect(), rc::kOk);
        ASSERT_EQ(session.NoChecksums(), !checksums);
        ASSERT_EQ(session.ReadHeader(), rc::kOk);
        // Marks where the header phase ended, so that SentAfterHeader can leave out the bytes sent
        // by Connect and ReadHeader.
        headerSent_ = wire.peer.Sent().size();
    }
    // Prepare comes before the first ReadNext. Reading goes on until nothing remains or a call
    // fails, and the first failing code is returned.
    ResultCode ReadAll() {
        ResultCode r = session.Prepare();
        while (r == rc::kOk && session.Remaining() > 0)
            r = session.ReadNext();
        return r;
    }
    // What the PC sent after the header block was asked for.
    Bytes SentAfterHeader() const {
        const Bytes sent = wire.peer.Sent();
        return {sent.begin() + static_cast<std::ptrdiff_t>(headerSent_), sent.end()};
    }
    Bytes Stored(std::size_t length) const {
        const std::uint8_t* data = session.Image()->Data();
        return {data, data + length};
    }
    // Bytes left on the line once everything sent has arrived.
    std::uint32_t Unread() {
        session.Link().Delay(100);
        return session.Link().BytesAvailable();
    }
    Bytes Memory(std::size_t length) const { return {memory_.begin(), memory_.begin() + length}; }

    ScriptedLine wire;
    ArchiveSession session{wire.line.Factory()};
    Bytes memory_;
    std::size_t headerSent_ = 0;
};

// Offset 600 lies in block 2, which spans 512 to 767, and 767 - 600 gives the 167 bytes behind the
// marker. They are read but not counted: the used length is 600 + 1.
TEST_F(TransferTest, UnwrappedMarkerAt600EndsWithItsBlock) {
    const BuiltArchive archive = BuildArchive(UnwrappedPlan(8192, 0x03, 176));
    ASSERT_EQ(archive.endMarker, 600u);
    Connect(archive.memory, true);
    ScriptBlocks(wire.peer, archive.memory, 1, 2, true, {kSentinel});

    EXPECT_EQ(ReadAll(), rc::kOk);
    EXPECT_EQ(session.Remaining(), 0u);
    EXPECT_EQ(session.Image()->UsedLength(), 601u);
    EXPECT_EQ(session.Image()->EndMarker(), 600u);
    EXPECT_EQ(Stored(601), Memory(601));
    // The other 167 bytes of the block and its FF were read; nothing after them.
    EXPECT_EQ(Unread(), 1u);
    // 0x51 asks for the sum of the block just received and 0x45 for the next block: sum of 0,
    // block 1, sum of 1, block 2, sum of 2.
    EXPECT_EQ(SentAfterHeader(), (Bytes{0x51, 0x45, 0x51, 0x45, 0x51}));
    EXPECT_TRUE(wire.peer.Mismatches().empty());
}

TEST_F(TransferTest, MarkerInTheHeaderBlockAsksForNoDataBlock) {
    const BuiltArchive archive = BuildArchive(UnwrappedPlan(16384, 0x01, 6));
    ASSERT_EQ(archive.endMarker, 250u);
    Connect(archive.memory, true);
    wire.peer.On(0x51, Concat(SumAnswer(archive.memory, 0), {kSentinel}));

    EXPECT_EQ(ReadAll(), rc::kOk);
    EXPECT_EQ(session.Image()->UsedLength(), 251u);
    EXPECT_EQ(session.Image()->EndMarker(), 250u);
    EXPECT_EQ(Stored(251), Memory(251));
    // Only the sum of the whole header block is asked for, and no terminator is read.
    EXPECT_EQ(SentAfterHeader(), Bytes{0x51});
    EXPECT_EQ(Unread(), 1u);
}

// In a wrapped memory the marker at 258 does not end the data, as older samples follow it. All
// 8192 / 256 = 32 blocks are wanted; block 0 came with the header, which leaves 31 requests.
TEST_F(TransferTest, WrappedMemoryIsReadInFullWithoutChecksums) {
    const BuiltArchive archive = BuildArchive(WrappedPlan(8192, 0x01, 1, 10));
    ASSERT_EQ(archive.endMarker, 258u);
    Connect(archive.memory, false);
    ScriptBlocks(wire.peer, archive.memory, 1, 31, false, {kSentinel});

    EXPECT_EQ(ReadAll(), rc::kOk);
    EXPECT_EQ(session.Image()->UsedLength(), 8192u);
    EXPECT_EQ(session.Image()->EndMarker(), 258u);
    EXPECT_EQ(Stored(8192), archive.memory);
    EXPECT_EQ(SentAfterHeader(), Bytes(31, 0x45));
    EXPECT_EQ(Unread(), 1u);
}

TEST_F(TransferTest, SecondZeroInAWrappedMemoryIs12) {
    BuiltArchive archive = BuildArchive(WrappedPlan(8192, 0x01, 1, 10));
    // The marker at 258 is the one zero allowed. This second one, at offset 1000 in block 3, stops
    // the transfer with 1001 bytes used. It is set before scripting, so the sums agree with it and
    // cannot be the cause.
    archive.memory[1000] = 0;
    Connect(archive.memory, true);
    ScriptBlocks(wire.peer, archive.memory, 1, 31, true);

    EXPECT_EQ(ReadAll(), rc::kSecondEndMarker);
    EXPECT_EQ(session.Image()->UsedLength(), 1001u);
    EXPECT_EQ(session.Image()->EndMarker(), 258u);
}

struct SumCase {
    std::string name;
    int highDelta, lowDelta;
    bool missing;
};

class BlockSumTest : public TransferTest, public ::testing::WithParamInterface<SumCase> {};

TEST_P(BlockSumTest, FirstExchangeChecksTheHeaderBlock) {
    const SumCase& c = GetParam();
    const BuiltArchive archive = BuildArchive(UnwrappedPlan(8192, 0x03, 176));
    Connect(archive.memory, true);
    const std::uint16_t sum = BlockSum(archive.memory, 0);
    // A right answer is AE FF, high byte, low byte, FF. With missing set it stops after the
    // acknowledgement, and that too must count as a checksum fault, not as a time-out.
    Bytes reply{0xAE, 0xFF};
    if (!c.missing) {
        reply.push_back(static_cast<std::uint8_t>((sum >> 8) + c.highDelta));
        // The cast drops any carry, so just one byte is off: a sum of 0x12FF with lowDelta 1 goes
        // out as 12 00, not 13 00.
        reply.push_back(static_cast<std::uint8_t>(sum + c.lowDelta));
        reply.push_back(0xFF);
    }
    wire.peer.On(0x51, reply);

    EXPECT_EQ(ReadAll(), rc::kBlockChecksum);
    EXPECT_EQ(session.Image()->UsedLength(), 256u);
    EXPECT_EQ(SentAfterHeader(), Bytes{0x51});
}

INSTANTIATE_TEST_SUITE_P(Sums, BlockSumTest,
                         ::testing::Values(SumCase{"HighByteOff", 1, 0, false},
                                           SumCase{"LowByteOff", 0, 1, false},
                                           SumCase{"SumMissing", 0, 0, true}),
                         [](const auto& info) { return info.param.name; });

// The block holding the end marker is checked too, with the bytes read past the marker.
// Offsets 182-255 of the header block are outside the header's own checksum, so when the
// transfer ends there, only the final exchange covers them.
struct LastBlockCase {
    std::string name;
    std::uint32_t memory;
    std::uint8_t sensors;
    std::uint32_t length;  // samples in the archive
    std::size_t spoilt;    // offset of the byte spoilt on the line
};

class LastBlockSumTest : public TransferTest,
                         public ::testing::WithParamInterface<LastBlockCase> {};

TEST_P(LastBlockSumTest, ASpoiltByteInTheLastBlockIs17) {
    const LastBlockCase& c = GetParam();
    const BuiltArchive archive = BuildArchive(UnwrappedPlan(c.memory, c.sensors, c.length));
    const std::uint32_t last = archive.endMarker / 256;
    // Guards the table: a row must spoil the header block exactly when the end marker lies there.
    ASSERT_EQ(last == 0, c.spoilt < 256);
    Bytes line = archive.memory;
    line[c.spoilt] ^= 0x01;
    // A byte turned into zero would be read as an end marker and change where the transfer ends.
    ASSERT_NE(line[c.spoilt], 0);
    // The header block reaches the session during Connect, so damage to it has to go in here.
    // Offset 240 is not covered by the header's own checksum, so ReadHeader still succeeds.
    Connect(last == 0 ? line : archive.memory, true);
    if (last == 0) {
        wire.peer.On(0x51, SumAnswer(archive.memory, 0));
    } else {
        for (std::uint32_t block = 1; block <= last; ++block) {
            // Sums come from the intact memory, blocks from the spoilt copy. The two differ only
            // in the last block, so the earlier exchanges pass.
            wire.peer.On(0x51, SumAnswer(archive.memory, block - 1));
            wire.peer.On(0x45, Concat(Block(line, block), {0xFF}));
        }
        wire.peer.On(0x51, SumAnswer(archive.memory, last));
    }

    EXPECT_EQ(ReadAll(), rc::kBlockChecksum);
    EXPECT_TRUE(wire.peer.Mismatches().empty());
    // A used-up script shows that the fault was found in the final exchange and not before it.
    EXPECT_EQ(wire.peer.StepsLeft(), 0u);
}

// With the marker at 600, offsets 520 and 700 lie on either side of it in block 2. Both must be
// caught, as the sum covers all 256 bytes.
INSTANTIATE_TEST_SUITE_P(Blocks, LastBlockSumTest,
                         ::testing::Values(LastBlockCase{"BeforeTheMarker", 8192, 0x03, 176, 520},
                                           LastBlockCase{"AfterTheMarker", 8192, 0x03, 176, 700},
                                           LastBlockCase{"HeaderTailOutsideItsChecksum", 16384,
                                                         0x01, 6, 240}),
                         [](const auto& info) { return info.param.name; });

// The Q (0x51) after the last block, answered in full, in part or not at all. Only silence keeps
// the archive (with its last block unchecked); anything that did come and is not the right
// sum is 17.
struct FinalSumCase {
    std::string name;
    std::uint32_t markerBlock;  // block holding the end marker: 0 is the header block
    std::size_t answerBytes;    // of the five of a right answer
    int lowDelta;
    ResultCode result;
    bool checked;
    bool silent;
};

class FinalSumTest : public TransferTest, public ::testing::WithParamInterface<FinalSumCase> {};

TEST_P(FinalSumTest, OnlySilenceKeepsTheArchiveUnchecked) {
    const FinalSumCase& c = GetParam();
    const BuiltArchive archive = BuildArchive(c.markerBlock == 0 ? UnwrappedPlan(16384, 0x01, 6)
                                                                 : UnwrappedPlan(8192, 0x03, 176));
    ASSERT_EQ(archive.endMarker / 256, c.markerBlock);
    Connect(archive.memory, true);
    Bytes answer = SumAnswer(archive.memory, c.markerBlock);
    // Index 3 is the low byte of the sum. It is changed before the cut, while all five bytes are
    // there: a length of 2 leaves AE FF, 3 adds the high byte, 0 leaves silence.
    answer[3] = static_cast<std::uint8_t>(answer[3] + c.lowDelta);
    answer.resize(c.answerBytes);
    if (c.markerBlock == 0) {
        wire.peer.On(0x51, answer);
    } else {
        for (std::uint32_t block = 1; block <= c.markerBlock; ++block) {
            wire.peer.On(0x51, SumAnswer(archive.memory, block - 1));
            wire.peer.On(0x45, Concat(Block(archive.memory, block), {0xFF}));
        }
        wire.peer.On(0x51, answer);
    }

    EXPECT_EQ(ReadAll(), c.result);
    EXPECT_EQ(session.LastBlockChecked(), c.checked);
    // checked and silent are not opposites: after a wrong or partial sum both are false.
    EXPECT_EQ(session.FinalSumSilent(), c.silent);
    EXPECT_EQ(session.Image()->UsedLength(), archive.usedLength);
    EXPECT_EQ(wire.peer.StepsLeft(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, FinalSumTest,
    ::testing::Values(FinalSumCase{"RightSum", 2, 5, 0, rc::kOk, true, false},
                      FinalSumCase{"NoAnswerAtAll", 2, 0, 0, rc::kOk, false, true},
                      FinalSumCase{"NoAnswerAfterTheHeaderBlock", 0, 0, 0, rc::kOk, false, true},
                      FinalSumCase{"WrongSum", 2, 5, 1, rc::kBlockChecksum, false, false},
                      FinalSumCase{"OnlyTheAcknowledgement", 2, 2, 0, rc::kBlockChecksum, false,
                                   false},
                      FinalSumCase{"HalfTheSum", 0, 3, 0, rc::kBlockChecksum, false, false}),
    [](const auto& info) { return info.param.name; });

// A run that met a silent logger does not ask again: no Q (0x51) after the last block, and the
// block is reported unchecked.
TEST_F(TransferTest, AFinalSumNotAskedForLeavesTheLastBlockUnchecked) {
    const BuiltArchive archive = BuildArchive(UnwrappedPlan(8192, 0x03, 176));
    Connect(archive.memory, true);
    ScriptBlocks(wire.peer, archive.memory, 1, 2, true);
    session.SetAskFinalSum(false);
    EXPECT_EQ(ReadAll(), rc::kOk);
    EXPECT_EQ(SentAfterHeader(), (Bytes{0x51, 0x45, 0x51, 0x45}));
    EXPECT_FALSE(session.LastBlockChecked());
    EXPECT_FALSE(session.FinalSumSilent());
}

// A sum that comes after the time-out must not be taken for the answer to G (0x47): the line is
// quiet before G (0x47) goes out.
TEST_F(TransferTest, ALateFinalSumIsWaitedOutBeforeCompletion) {
    const BuiltArchive archive = BuildArchive(UnwrappedPlan(16384, 0x01, 6));
    Connect(archive.memory, true);
    // The sum starts 350 ms after this point, late enough for ReadAll to have given up on it, as
    // the silent flag confirms below.
    const std::uint64_t lateUs = wire.line.NowUs() + 350000;
    wire.peer.On(0x51).On(0x47, {0xFF}).On(0x48, {0xFF});
    wire.peer.Emit(SumAnswer(archive.memory, 0), lateUs, 0, 1200);
    ASSERT_EQ(ReadAll(), rc::kOk);
    ASSERT_TRUE(session.FinalSumSilent());
    EXPECT_EQ(session.Complete(), rc::kOk);
    EXPECT_EQ(SentAfterHeader(), (Bytes{0x51, 0x47, 0x48}));
    const auto& sent = wire.peer.SentDetailed();
    ASSERT_GE(sent.size(), 2u);
    // The last byte but one is 0x47, sent before the closing 0x48. It must go out more than five
    // byte times after lateUs, when the whole sum has come in.
    EXPECT_GT(sent[sent.size() - 2].atUs, lateUs + 5 * ScriptedPeer::ByteTimeUs(1200));
    EXPECT_TRUE(wire.peer.Mismatches().empty());
}

TEST_F(TransferTest, BlockFaultsStopTheTransfer) {
    const BuiltArchive archive = BuildArchive(UnwrappedPlan(8192, 0x03, 1000));
    Connect(archive.memory, false);
    // Block 1 arrives with a wrong terminator, which shows when block 2 is due.
    wire.peer.On(0x45, Concat(Block(archive.memory, 1), {0x00}));
    EXPECT_EQ(ReadAll(), rc::kMalformed);
    // Block 1 was stored before its terminator was judged: 256 header bytes plus 256.
    EXPECT_EQ(session.Image()->UsedLength(), 512u);
}

TEST_F(TransferTest, MissingByteIsATimeout) {
    const BuiltArchive archive = BuildArchive(UnwrappedPlan(8192, 0x03, 1000));
    Connect(archive.memory, false);
    // Offsets 256 to 299 arrive, 44 of the block's 256 bytes, and they stay counted: 256 + 44 =
    // 300.
    wire.peer.On(0x45, Bytes(archive.memory.begin() + 256, archive.memory.begin() + 300));
    EXPECT_EQ(ReadAll(), rc::kTimeout);
    EXPECT_EQ(session.Image()->UsedLength(), 300u);
}

TEST_F(TransferTest, NothingIsWrittenPastTheTransfer) {
    const BuiltArchive archive = BuildArchive(UnwrappedPlan(16384, 0x01, 6));
    Connect(archive.memory, true);
    wire.peer.On(0x51, SumAnswer(archive.memory, 0));
    ASSERT_EQ(ReadAll(), rc::kOk);
    EXPECT_EQ(session.ReadNext(), rc::kNoMemory);
    EXPECT_EQ(session.ReadNextPlain(), rc::kNoMemory);
    EXPECT_EQ(session.Remaining(), 0u);
    EXPECT_EQ(session.Image()->UsedLength(), 251u);
}

TEST_F(TransferTest, PlainReadTakesEveryBlockAndItsLastTerminator) {
    const BuiltArchive archive = BuildArchive(UnwrappedPlan(8192, 0x03, 176));
    Connect(archive.memory, true);
    // Scripted without sums although the session has checksums, because the plain read does not
    // ask for them. It also runs past the marker at 600, so all 31 blocks after the header are
    // needed.
    ScriptBlocks(wire.peer, archive.memory, 1, 31, false, {kSentinel});
    ResultCode r = session.Prepare();
    while (r == rc::kOk && session.Remaining() > 0)
        r = session.ReadNextPlain();
    EXPECT_EQ(r, rc::kOk);
    EXPECT_EQ(Stored(8192), archive.memory);
    EXPECT_EQ(session.Image()->EndMarker(), 0u);  // not looked for
    EXPECT_EQ(SentAfterHeader(), Bytes(31, 0x45));
    EXPECT_EQ(Unread(), 1u);
}

TEST_F(TransferTest, CompleteChecksTimesThenSaysGoodbye) {
    const BuiltArchive archive = BuildArchive(UnwrappedPlan(16384, 0x01, 6));
    Connect(archive.memory, true);
    wire.peer.On(0x51, SumAnswer(archive.memory, 0));
    ASSERT_EQ(ReadAll(), rc::kOk);
    wire.peer.On(0x47, {0xFF}).On(0x48, {0xFF});
    EXPECT_EQ(session.Complete(), rc::kOk);
    EXPECT_EQ(SentAfterHeader(), (Bytes{0x51, 0x47, 0x48}));
    EXPECT_FALSE(wire.line.HasOpenLink());
    EXPECT_EQ(session.TakeImage()->PointCount(), 6u);
}

TEST_F(TransferTest, CompleteWithEqualTimesIs26AndClosesThePort) {
    ArchivePlan plan = UnwrappedPlan(16384, 0x01, 6);
    // Gives all samples the same time. The check fails before 0x47 is sent, but the goodbye 0x48
    // and the closing of the port still follow.
    plan.interval = 0;
    const Bytes memory = BuildArchive(plan).memory;
    Connect(memory, true);
    wire.peer.On(0x51, SumAnswer(memory, 0));
    ASSERT_EQ(ReadAll(), rc::kOk);
    wire.peer.On(0x48, {0xFF});
    EXPECT_EQ(session.Complete(), rc::kTimesNotIncreasing);
    EXPECT_EQ(SentAfterHeader(), (Bytes{0x51, 0x48}));
    EXPECT_FALSE(wire.line.HasOpenLink());
}

TEST_F(TransferTest, BytesToReadIsTheUsedPartOfAnUnwrappedMemory) {
    ArchivePlan plan = UnwrappedPlan(8192, 0x03, 176);
    plan.usedBlocks = 2;
    Connect(BuildArchive(plan).memory, true);
    ASSERT_EQ(session.Prepare(), rc::kOk);
    // The header block plus two used blocks: 3 * 256 = 768, not the full 8192.
    EXPECT_EQ(session.BytesToRead(), 768u);
}

}  // namespace
}  // namespace vs::test
