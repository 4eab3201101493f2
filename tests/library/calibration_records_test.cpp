// Calibrations kept in the library: recorded with who and when, read back whole, withdrawn
// without being lost, and a library of the first version brought up to date with its records.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "library/archive_library.h"
#include "library/library_fixture.h"
#include "library/library_schema.h"

namespace vs {
namespace {

// Gives each test an open, empty library in a folder of its own, so ids and listings do not depend
// on what other tests saved.
class CalibrationRecords : public test::LibraryFolder {
protected:
    void SetUp() override {
        // The base class must run first, because PathIn needs the folder it creates. If opening
        // then fails, the fatal assertion keeps the test body from running on a closed library.
        LibraryFolder::SetUp();
        ASSERT_TRUE(library_.Open(PathIn("library.sqlite")).Ok());
    }
    // No serial lists the corrections of all loggers, and withdrawn set to true brings in the
    // withdrawn ones too. A failure is reported with EXPECT because the fatal ASSERT macros cannot
    // be used in a function that returns a value.
    std::vector<CalibrationEntry> Listed(std::optional<std::uint32_t> serial, bool withdrawn) {
        std::vector<CalibrationEntry> out;
        const LibraryStatus status = library_.Calibrations(serial, withdrawn, out);
        EXPECT_TRUE(status.Ok()) << status.message;
        return out;
    }
    ArchiveLibrary library_;
};

// A correction with every field filled, including setBy and setAt, so a test can tell a value that
// was kept from one that saving filled in. The id is left alone: saving assigns it and writes it
// back into the entry.
CalibrationEntry TwoPointEntry() {
    CalibrationEntry entry;
    entry.serial = 41000123;
    entry.measurement = "RH (%)";
    entry.correction.kind = CorrectionKind::kTwoPoint;
    entry.correction.points[0] = {11.2, 10};
    entry.correction.points[1] = {74.1, 75};
    entry.correction.unit = "%";
    entry.validFrom = 1704067200;
    entry.note = "certificate 4711";
    entry.setBy = "J. Doe";
    entry.setAt = 1710000000;
    return entry;
}

TEST_F(CalibrationRecords, KeepsEveryFieldAndWhoSetIt) {
    CalibrationEntry twoPoint = TwoPointEntry();
    ASSERT_TRUE(library_.SaveCalibration(twoPoint).Ok());
    // This entry leaves setBy and setAt empty, and saving must fill them in the caller's entry.
    // The two-point entry above has both, and there they must come back as given.
    CalibrationEntry offset;
    offset.serial = 41000999;
    offset.measurement = "Temperature (°C)";
    offset.correction.offset = -0.3;
    offset.correction.unit = "°C";
    ASSERT_TRUE(library_.SaveCalibration(offset).Ok());
    EXPECT_FALSE(offset.setBy.empty());  // the login name
    EXPECT_GT(offset.setAt, 0);

    const auto all = Listed(std::nullopt, false);
    ASSERT_EQ(all.size(), 2u);
    // The two-point entry has the lower serial and was also saved first, so either order puts it
    // at index 0.
    const CalibrationEntry& back = all[0];
    EXPECT_EQ(back.id, twoPoint.id);
    EXPECT_EQ(back.measurement, "RH (%)");
    EXPECT_EQ(back.correction.kind, CorrectionKind::kTwoPoint);
    // Exact equality is intended: 74.1 must come back as the same double, which storing it as
    // rounded text would not ensure.
    EXPECT_EQ(back.correction.points[1].reading, 74.1);
    EXPECT_EQ(back.correction.points[1].actual, 75);
    EXPECT_EQ(back.correction.unit, "%");
    EXPECT_EQ(back.validFrom, 1704067200);
    EXPECT_EQ(back.note, "certificate 4711");
    EXPECT_EQ(back.setBy, "J. Doe");
    EXPECT_EQ(back.setAt, 1710000000);
    // The test did not set a source, so this value comes from the library itself.
    EXPECT_EQ(back.source, "library");
    EXPECT_EQ(all[1].correction.offset, -0.3);
    EXPECT_EQ(Listed(41000999u, false).size(), 1u);
}

TEST_F(CalibrationRecords, AWithdrawnCorrectionStaysOnRecord) {
    CalibrationEntry entry = TwoPointEntry();
    ASSERT_TRUE(library_.SaveCalibration(entry).Ok());
    bool found = false;
    // The status tells whether the library could do its work, and found whether there was a
    // correction in force with this id. The second call below succeeds with found false, so
    // callers must look at both.
    ASSERT_TRUE(library_.WithdrawCalibration(entry.id, "A. Smith", found).Ok());
    EXPECT_TRUE(found);
    EXPECT_TRUE(Listed(std::nullopt, false).empty());
    const auto history = Listed(std::nullopt, true);
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].withdrawnBy, "A. Smith");
    EXPECT_TRUE(history[0].withdrawnAt);
    ASSERT_TRUE(library_.WithdrawCalibration(entry.id, "A. Smith", found).Ok());
    EXPECT_FALSE(found);  // once only
}

TEST_F(CalibrationRecords, ACorrectionThatCannotBeAppliedIsRefused) {
    CalibrationEntry entry = TwoPointEntry();
    // Both points now have the reading 11.2 but the actual values 10 and 75, so no line can be
    // drawn through them. The entry must be refused on saving, before anything could try to apply
    // it.
    entry.correction.points[1].reading = entry.correction.points[0].reading;
    const LibraryStatus status = library_.SaveCalibration(entry);
    EXPECT_FALSE(status.Ok());
    EXPECT_NE(status.message.find("same reading"), std::string::npos) << status.message;
    // Withdrawn entries are included, so this shows that the refused entry left no row of either
    // kind.
    EXPECT_TRUE(Listed(std::nullopt, true).empty());
}

using LibraryUpgrade = test::LibraryFolder;

TEST_F(LibraryUpgrade, AFirstVersionLibraryGainsCalibrationsAndKeepsItsRecords) {
    const std::string path = PathIn("old.sqlite");
    {
        // The block closes the library before the file is changed through a plain SQLite
        // connection below.
        ArchiveLibrary library;
        ASSERT_TRUE(library.Open(path).Ok());
        ArchiveRecord record = test::SavedRecord(PathIn("a.dtf"), test::ReadOf(5));
        ASSERT_TRUE(library.Save(record).Ok());
    }
    {
        // What the first version wrote: the archive table alone.
        SqliteConnection db;
        ASSERT_EQ(db.Open(path), SQLITE_OK);
        // user_version is the number SQLite keeps in the file for the application's use. Setting
        // it back to 1 and dropping the table makes a current file look like an old one.
        ASSERT_EQ(db.Execute("DROP TABLE calibration; PRAGMA user_version = 1"), SQLITE_OK);
    }
    ArchiveLibrary library;
    // Opening is what brings the file up to date; no separate call is needed. The record saved at
    // the start must survive it, and the save at the end works only if the calibration table
    // exists again.
    ASSERT_TRUE(library.Open(path).Ok());
    EXPECT_EQ(library.SchemaVersion(), 2);
    std::vector<ArchiveRecord> records;
    ASSERT_TRUE(library.List({}, records).Ok());
    EXPECT_EQ(records.size(), 1u);
    CalibrationEntry entry = TwoPointEntry();
    EXPECT_TRUE(library.SaveCalibration(entry).Ok());
}

}  // namespace
}  // namespace vs
