// What a record says of a copy: the facts of its archive, and whether the copy is final and
// proves its archive, which decides whether a later download may skip it.
#include "library/archive_record.h"

#include <gtest/gtest.h>

#include "library/file_digest.h"
#include "library/library_fixture.h"

namespace vs {
namespace {

// One row of the table for IsFinalCopy: the archive a copy was taken from, the archive that was
// current at the time, and the answer expected. Both numbers are optional because a read need not
// have asked for them, and an unknown number must not be taken for a match or a difference.
struct FinalCase {
    const char* name;
    CopyOrigin origin;
    std::optional<std::uint16_t> archive;
    std::optional<std::uint16_t> current;
    // Whether the logger had stopped. It matters when archive and current are equal: 3 and 3 is
    // not final while the logger runs, but is final once it has stopped.
    bool stopped;
    bool final;
};

class FinalCopy : public ::testing::TestWithParam<FinalCase> {};

// A copy counts as final when its archive can gain no more samples, since a later download may
// then skip it. A wrong true here would lose the samples added after the copy was taken.
TEST_P(FinalCopy, OnlyWhenNothingMoreCanBeRecordedIntoIt) {
    const FinalCase& c = GetParam();
    EXPECT_EQ(IsFinalCopy(c.origin, c.archive, c.current, c.stopped), c.final);
}

// Archive 2 with 3 current is final because recording has moved on. Without a current number the
// same archive 2 stays not final, so doubt leads to another download. The added file has 2, 3 and
// a stopped logger, which would make a saved copy final, yet its origin alone rules that out.
INSTANTIATE_TEST_SUITE_P(
    Cases, FinalCopy,
    ::testing::Values(
        FinalCase{"AnOlderArchive", CopyOrigin::kSaved, 2, 3, false, true},
        FinalCase{"TheCurrentArchive", CopyOrigin::kSaved, 3, 3, false, false},
        FinalCase{"TheCurrentArchiveOfAStoppedLogger", CopyOrigin::kSaved, 3, 3, true, true},
        FinalCase{"CurrentArchiveNotAskedFor", CopyOrigin::kSaved, 2, std::nullopt, false, false},
        FinalCase{"AFileFromElsewhere", CopyOrigin::kAdded, 2, 3, true, false}),
    [](const ::testing::TestParamInfo<FinalCase>& info) { return info.param.name; });

// Builds an archive from known settings, loads it and compares the record with the plan, the image
// and the built bytes in turn. ReadOf(3) describes a fully checked read of archive 2 while 3 was
// current, which is why the record ends up both final and proving its archive.
TEST(ArchiveRecordTest, TakesTheArchivesFactsAndTheDigestOfItsFile) {
    ArchivePlan plan = test::UnwrappedPlan(32768, 0x03, 50);
    plan.deployment = 12;
    // An interval of 16 comes out as samples 8 s apart further down, so this field is not in
    // seconds. The record keeps the raw 16 as well.
    plan.interval = 16;
    plan.description = "Pier 4";
    const BuiltArchive built = BuildArchive(plan);
    const auto image = test::LoadBuilt(built);
    const ArchiveRecord r = RecordOfSavedCopy(*image, "relative/pier.dtf", test::ReadOf(3));

    EXPECT_EQ(r.serial, plan.serialNumber);
    EXPECT_EQ(r.deployment, 12);
    // The range is as long as r.header, so this compares just the start of the logger's memory and
    // would pass over a difference further on.
    EXPECT_TRUE(std::equal(r.header.begin(), r.header.end(), built.memory.begin()));
    // The record keeps two starts: loggerStart must equal the setting in the plan, while startTime
    // is what the loaded image reports.
    EXPECT_EQ(r.loggerStart, plan.startTime);
    EXPECT_EQ(r.startTime, image->StartTime());
    EXPECT_EQ(r.endTime - r.startTime, 49 * 8);  // 50 samples 8 s apart
    EXPECT_EQ(r.points, 50u);
    EXPECT_EQ(r.interval, 16u);
    EXPECT_EQ(r.memorySize, 32768u);
    EXPECT_EQ(r.description, "Pier 4");
    // The digest and the length both describe the file as written, which holds the used part of
    // the memory. The memory size of 32768 above is a separate fact and says nothing of the file's
    // length.
    EXPECT_EQ(r.sha256, Sha256Text(built.File()));
    EXPECT_EQ(r.fileLength, built.usedLength);
    // The path went in relative and must come out absolute, or the record would point elsewhere
    // once the working folder changes.
    EXPECT_TRUE(std::filesystem::path(r.path).is_absolute());
    EXPECT_EQ(std::filesystem::path(r.path).filename(), "pier.dtf");
    EXPECT_EQ(r.origin, CopyOrigin::kSaved);
    EXPECT_TRUE(r.final);
    EXPECT_TRUE(ProvesArchive(r));

    // The same image, recorded as a file found on disk. Nobody knows how it was read, so there is
    // no time of reading and no check, and without these it cannot prove its archive.
    const ArchiveRecord added = RecordOfAddedFile(*image, "pier.dtf");
    EXPECT_EQ(added.check, CopyCheck::kUnknown);
    EXPECT_FALSE(added.readAt.has_value());
    EXPECT_FALSE(ProvesArchive(added));
}

// Each word must lead back to the check it came from, so a new CopyCheck value needs a row here
// and a word of its own; two values sharing a word could not both survive the round trip.
TEST(ArchiveRecordTest, ChecksReadInTheWordsTheFrontEndsShow) {
    const std::pair<CopyCheck, const char*> words[] = {
        {CopyCheck::kEveryBlock, "every block"},
        {CopyCheck::kLastBlockUnchecked, "last block unchecked"},
        {CopyCheck::kNoBlockChecked, "no block checked"},
        {CopyCheck::kReadTwice, "read twice"},
        {CopyCheck::kUnknown, "unknown"},
    };
    for (const auto& [check, text] : words) {
        EXPECT_EQ(CopyCheckText(check), text);
        CopyCheck back = CopyCheck::kUnknown;
        EXPECT_TRUE(CopyCheckFromText(text, back));
        EXPECT_EQ(back, check);
    }
    CopyCheck unchanged = CopyCheck::kEveryBlock;
    // "every" is the beginning of "every block". Words are matched whole, so a cut one is refused
    // and not completed.
    EXPECT_FALSE(CopyCheckFromText("every", unchanged));
}

// Two records of one file with the same bytes.
struct MergeCase {
    const char* name;
    ReadFacts first;
    ReadFacts second;
    bool secondAdded;  // the second is a file recorded as found
    CopyCheck check;
    bool final;
};

class ProofsOfOneFile : public ::testing::TestWithParam<MergeCase> {};

TEST_P(ProofsOfOneFile, AddUp) {
    const MergeCase& c = GetParam();
    ArchiveRecord first = test::SavedRecord("/a/x.dtf", c.first);
    // The first record plays the one already stored, so the merged record must keep its id for the
    // stored row to stay the same one.
    first.id = 5;
    ArchiveRecord second = test::SavedRecord("/a/x.dtf", c.second);
    // Here the record made from c.second is replaced, so the facts given in that row play no part.
    if (c.secondAdded) {
        const auto image = test::LoadBuilt(BuildArchive(test::UnwrappedPlan(16384, 0x07, 100)));
        second = RecordOfAddedFile(*image, "/a/x.dtf");
    }
    const ArchiveRecord merged = MergeProofs(first, second);
    EXPECT_EQ(merged.id, 5);
    EXPECT_EQ(merged.check, c.check);
    EXPECT_EQ(merged.final, c.final);
}

// ReadOf(2) is a read of archive 2 while it was current, ReadOf(3) one after archive 3 took over.
// One final record is enough to make the result final, in either order. For the check the stronger
// proof wins, and two partial reads, at 1000 and 2000, together become kReadTwice.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProofsOfOneFile,
    ::testing::Values(MergeCase{"CurrentThenFinal", test::ReadOf(2), test::ReadOf(3), false,
                                CopyCheck::kEveryBlock, true},
                      MergeCase{"FinalStaysFinal", test::ReadOf(3), test::ReadOf(2), false,
                                CopyCheck::kEveryBlock, true},
                      MergeCase{"TwoPartialReadsAgree",
                                test::ReadOf(3, CopyCheck::kLastBlockUnchecked, 1000),
                                test::ReadOf(3, CopyCheck::kNoBlockChecked, 2000), false,
                                CopyCheck::kReadTwice, true},
                      // The same read recorded twice is one read.
                      MergeCase{"OneReadTwiceRecorded",
                                test::ReadOf(3, CopyCheck::kNoBlockChecked, 1000),
                                test::ReadOf(3, CopyCheck::kNoBlockChecked, 1000), false,
                                CopyCheck::kNoBlockChecked, true},
                      MergeCase{"ACheckedReadCounts", test::ReadOf(2, CopyCheck::kEveryBlock, 1000),
                                test::ReadOf(3, CopyCheck::kLastBlockUnchecked, 2000), false,
                                CopyCheck::kEveryBlock, true},
                      MergeCase{"FoundFileAddsNothing", test::ReadOf(3), test::ReadOf(3), true,
                                CopyCheck::kEveryBlock, true}),
    [](const ::testing::TestParamInfo<MergeCase>& info) { return info.param.name; });

}  // namespace
}  // namespace vs
