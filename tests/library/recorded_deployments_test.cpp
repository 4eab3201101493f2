/*
 * Checks how the copies recorded for one logger are turned into usable deployments. Keep writes a
 * real file and records it, so a test can then damage or delete the file behind the library's
 * back. The query reads the files again, sorts out those that no longer match their records, and
 * gives the rest grouped by deployment. Its result also feeds the building of a series, which the
 * first test follows to the end.
 */
#include "library/recorded_deployments.h"

#include <gtest/gtest.h>

#include <fstream>

#include "library/library_fixture.h"

namespace vs {
namespace {

class RecordedDeployments : public test::LibraryFolder {
protected:
    void SetUp() override {
        test::LibraryFolder::SetUp();
        ASSERT_TRUE(library_.Open(PathIn("library.sqlite")).Ok());
    }

    // Saves `plan` as `name`, records it as a copy read while it was (not) current, and
    // gives its path.
    std::string Keep(const std::string& name, const ArchivePlan& plan, bool final = true,
                     CopyCheck check = CopyCheck::kEveryBlock) {
        const std::vector<std::uint8_t> bytes = BuildArchive(plan).File();
        const std::string path = PathIn(name);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
        // Loaded from the same bytes that went into the file, so the recorded digest fits the file
        // until a test changes it.
        const auto image = test::LoadBytes(bytes);
        // ReadOf speaks of archive 2, so 2 means that the copy was still current when read, and 1
        // that another archive was.
        ArchiveRecord record = RecordOfSavedCopy(*image, path, test::ReadOf(final ? 1 : 2, check));
        EXPECT_TRUE(library_.Save(record).Ok());
        return path;
    }

    ArchiveLibrary library_;
};

ArchivePlan Deployment(std::uint16_t number, std::size_t samples, std::uint32_t serial = 41000123) {
    ArchivePlan plan = test::UnwrappedPlan(16384, 0x07, samples);
    plan.serialNumber = serial;
    plan.deployment = number;
    // Moves each deployment 100000 s further on, so a higher number also means a later start.
    plan.startTime += number * 100000;
    return plan;
}

// Deployment 1 has copies of 40 and 100 samples, and the longer one wins. Deployment 2 has 90 and
// 60, but the 90 is spoilt, so the 60 is used. Deployment 3 loses its one file and drops out, and
// the copy from logger 42000000 is not asked for.
TEST_F(RecordedDeployments, EachDeploymentComesFromItsLongestUnchangedCopy) {
    Keep("d1-early.dtf", Deployment(1, 40), false);
    const std::string longest = Keep("d1.dtf", Deployment(1, 100));
    const std::string spoilt = Keep("d2-long.dtf", Deployment(2, 90));
    const std::string shorter = Keep("d2.dtf", Deployment(2, 60));
    Keep("d3.dtf", Deployment(3, 50));
    Keep("other.dtf", Deployment(1, 70, 42000000));
    // Opening for both reading and writing keeps the content, so one byte is replaced and the
    // length stays the same. Only the digest can give this away.
    std::fstream(spoilt, std::ios::in | std::ios::out | std::ios::binary).seekp(300).put('\x7F');
    std::filesystem::remove(PathIn("d3.dtf"));

    LoggerRecord record;
    // The vs:: is needed because the fixture class has the same name as the function. The two
    // empty arguments leave the time window open.
    ASSERT_TRUE(vs::RecordedDeployments(library_, 41000123, {}, {}, record).Ok());
    ASSERT_EQ(record.deployments.size(), 2u);
    // Newest first, one copy each: these deployments do not wrap.
    EXPECT_EQ(record.deployments[0].copies.size(), 1u);
    EXPECT_EQ(record.deployments[0].copies[0].record.path, LibraryPathOf(shorter));
    EXPECT_EQ(record.deployments[0].copies[0].image->PointCount(), 60u);
    EXPECT_EQ(record.deployments[1].copies[0].record.path, LibraryPathOf(longest));
    ASSERT_EQ(record.unusable.size(), 2u);
    // Newest first here too: the missing file of deployment 3, then the changed one of deployment
    // 2. The short copy of deployment 1 is intact and so is not listed.
    EXPECT_EQ(record.unusable[0].state, RecordedFileState::kMissing);
    EXPECT_EQ(record.unusable[1].state, RecordedFileState::kChanged);

    const std::vector<SeriesCopy> copies = SeriesCopiesOf(record);
    const LoggerSeries series = BuildLoggerSeries(copies);
    ASSERT_EQ(series.table.deployments.size(), 2u);
    // The series runs oldest first, the reverse of the record. Its 160 rows are the 100 samples of
    // deployment 1 and the 60 of deployment 2.
    EXPECT_EQ(series.table.deployments[0].deployment, 1);
    EXPECT_EQ(series.table.deployments[0].checked, "every block");
    EXPECT_EQ(series.table.RowCount(), 160u);
}

TEST_F(RecordedDeployments, EveryUnchangedCopyOfARingComesAlongAndTheWindowChoosesDeployments) {
    ArchivePlan first = test::WrappedPlan(16384, 0x07, 1, 100);
    ArchivePlan later = test::WrappedPlan(16384, 0x07, 2, 10);
    Keep("ring-1.dtf", first, false);
    Keep("ring-2.dtf", later);
    Keep("after.dtf", Deployment(5, 10));

    LoggerRecord record;
    // The window covers the 10 s from the start of the first ring copy. Deployment 5 begins far
    // later and stays out.
    const std::int64_t start = test::LoadBuilt(BuildArchive(first))->StartTime();
    ASSERT_TRUE(vs::RecordedDeployments(library_, 41000123, start, start + 10, record).Ok());
    ASSERT_EQ(record.deployments.size(), 1u);
    // A ring overwrites its oldest samples, so an earlier copy can hold some that a later one has
    // lost. Both are kept, with the one that has wrapped further first.
    ASSERT_EQ(record.deployments[0].copies.size(), 2u);
    EXPECT_EQ(record.deployments[0].copies[0].image->WrapCount(), 2);
    EXPECT_TRUE(record.unusable.empty());
}

}  // namespace
}  // namespace vs
