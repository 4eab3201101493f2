// The library records each saved file with its proof, answers the questions an incremental
// download asks, and lists what it holds. It reports every failure in words and loses no
// record when several processes save at once.
#include "library/archive_library.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "library/library_fixture.h"
#include "library/library_schema.h"
#include "support/unprivileged.h"

namespace vs {
namespace {

// Saves records of archive files in a real SQLite library inside a temporary folder and checks
// what the library answers about them. The first fixture opens one library per test; its helpers
// save and list through that connection, while some tests open a second connection to see what
// really reached the file. The tests go from storage and proof of copies through listing and
// filtering to several processes and threads writing together. The failure tests start without an
// open library, because opening is what they expect to go wrong.
class ArchiveLibraryTest : public test::LibraryFolder {
protected:
    // The base class goes first because the library's path is built from the folder it provides. A
    // failed ASSERT here keeps the test body from running on a closed library.
    void SetUp() override {
        LibraryFolder::SetUp();
        ASSERT_TRUE(library_.Open(LibraryFile()).Ok());
    }
    // The file lies one folder below the test folder, so that Open has a folder to create as well.
    std::string LibraryFile() const { return PathIn("lib/library.sqlite"); }

    // Save writes back into the record it is given, for example the id and the merged check, so
    // the copy returned here is the record as stored. A failure is only an EXPECT, since ASSERT
    // cannot be used in a function that returns a value.
    ArchiveRecord Saved(ArchiveRecord record) {
        const LibraryStatus status = library_.Save(record);
        EXPECT_TRUE(status.Ok()) << status.message;
        return record;
    }
    // A filter with nothing set lists every record.
    std::vector<ArchiveRecord> Listed(const RecordFilter& filter = {}) {
        std::vector<ArchiveRecord> out;
        const LibraryStatus status = library_.List(filter, out);
        EXPECT_TRUE(status.Ok()) << status.message;
        return out;
    }

    ArchiveLibrary library_;
};

TEST_F(ArchiveLibraryTest, CreatesItsFolderAndFileInWriteAheadLogMode) {
    EXPECT_TRUE(std::filesystem::is_regular_file(LibraryFile()));
    EXPECT_EQ(library_.SchemaVersion(), LatestSchemaVersion());
    // A plain connection beside the library's own. Write-ahead logging is a lasting property of
    // the database file, so a second connection sees it without setting it.
    SqliteConnection db;
    ASSERT_EQ(db.Open(LibraryFile()), SQLITE_OK);
    SqliteStatement mode;
    ASSERT_EQ(db.Prepare("PRAGMA journal_mode", mode), SQLITE_OK);
    ASSERT_EQ(mode.Step(), SQLITE_ROW);
    EXPECT_EQ(mode.Text(0), "wal");
}

TEST_F(ArchiveLibraryTest, KeepsEveryFieldAcrossReopening) {
    // The archive read is number 2 and the logger's current one is 5, so the logger has moved on
    // and the record counts as final.
    ReadFacts facts = test::ReadOf(5, CopyCheck::kLastBlockUnchecked, 1700000123);
    ArchiveRecord record = test::SavedRecord(PathIn("a.dtf"), facts, 41000999, 31, 77);
    // Differs from the read time, so that mixing up the two columns would show.
    record.savedAt = 1700000200;
    const ArchiveRecord stored = Saved(record);
    EXPECT_GT(stored.id, 0);

    // A second library object has to take every field from the file, not from anything the first
    // one keeps in memory.
    ArchiveLibrary again;
    ASSERT_TRUE(again.Open(LibraryFile()).Ok());
    std::optional<ArchiveRecord> back;
    ASSERT_TRUE(again.RecordOfPath(PathIn("a.dtf"), back).Ok());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->id, stored.id);
    EXPECT_EQ(back->serial, 41000999u);
    EXPECT_EQ(back->deployment, 31);
    EXPECT_EQ(back->header, record.header);
    EXPECT_EQ(back->loggerStart, record.loggerStart);
    EXPECT_EQ(back->startTime, record.startTime);
    EXPECT_EQ(back->endTime, record.endTime);
    EXPECT_EQ(back->interval, record.interval);
    EXPECT_EQ(back->points, 77u);
    EXPECT_EQ(back->memorySize, 16384u);
    EXPECT_EQ(back->wrapped, record.wrapped);
    EXPECT_EQ(back->wrapCount, record.wrapCount);
    EXPECT_EQ(back->description, record.description);
    EXPECT_EQ(back->loggerText, record.loggerText);
    EXPECT_EQ(back->sha256, record.sha256);
    EXPECT_EQ(back->fileLength, record.fileLength);
    EXPECT_EQ(back->path, record.path);
    EXPECT_EQ(back->readAt, 1700000123);
    EXPECT_EQ(back->savedAt, 1700000200);
    EXPECT_EQ(back->archiveNumber, 2);
    EXPECT_EQ(back->currentArchive, 5);
    EXPECT_FALSE(back->loggerStopped);
    EXPECT_EQ(back->check, CopyCheck::kLastBlockUnchecked);
    EXPECT_EQ(back->origin, CopyOrigin::kSaved);
    EXPECT_TRUE(back->final);
}

// Which files let a download skip an archive's blocks: the question is asked of a file in the
// output folder, with its digest, against the header the logger has just sent.
TEST_F(ArchiveLibraryTest, ProvesOnlyAFinalFullyCheckedCopyOfTheSameBytes) {
    const ArchiveRecord proven = Saved(test::SavedRecord(PathIn("proven.dtf"), test::ReadOf(3)));
    // Archive 2 is still the logger's current one here, so it may grow and its copy is not final.
    Saved(test::SavedRecord(PathIn("current.dtf"), test::ReadOf(2)));
    Saved(test::SavedRecord(PathIn("unchecked.dtf"),
                            test::ReadOf(3, CopyCheck::kLastBlockUnchecked)));
    Saved(test::SavedRecord(PathIn("refused.dtf"), test::ReadOf(3, CopyCheck::kNoBlockChecked)));
    // Two matching reads count as proof just as a full block check does.
    Saved(test::SavedRecord(PathIn("twice.dtf"), test::ReadOf(3, CopyCheck::kReadTwice)));
    const auto image = test::LoadBuilt(BuildArchive(test::UnwrappedPlan(16384, 0x07, 100)));
    // The record is made from the image and the path alone, with no facts of a read from a logger,
    // so it proves nothing about one.
    ArchiveRecord added = RecordOfAddedFile(*image, PathIn("added.dtf"));
    Saved(added);

    RecordedHeader otherHeader = proven.header;
    // A single flipped bit is enough, as the whole header has to match.
    otherHeader[196] ^= 1;
    struct Case {
        const char* file;
        std::string sha256;
        RecordedHeader header;
        bool proven;
    };
    // Name, digest and header are asked together, and each refused row breaks the proof in one
    // way: the record's own standing, an unknown path, another digest or another header.
    const Case cases[] = {
        {"proven.dtf", proven.sha256, proven.header, true},
        {"twice.dtf", proven.sha256, proven.header, true},
        {"current.dtf", proven.sha256, proven.header, false},
        {"unchecked.dtf", proven.sha256, proven.header, false},
        {"refused.dtf", proven.sha256, proven.header, false},
        {"added.dtf", proven.sha256, proven.header, false},
        {"never-seen.dtf", proven.sha256, proven.header, false},
        {"proven.dtf", std::string(64, '0'), proven.header, false},  // changed since
        {"proven.dtf", proven.sha256, otherHeader, false},           // the logger's differs
    };
    for (const Case& c : cases) {
        std::optional<ArchiveRecord> proof;
        // Finding no proof is a normal answer: the call succeeds and leaves the optional empty.
        ASSERT_TRUE(library_.ProvenCopy(PathIn(c.file), c.sha256, c.header, proof).Ok());
        EXPECT_EQ(proof.has_value(), c.proven) << c.file;
    }
}

TEST_F(ArchiveLibraryTest, OneRecordPerFileWhoseProofsAddUp) {
    const std::string path = PathIn("a.dtf");
    const ArchiveRecord first =
        Saved(test::SavedRecord(path, test::ReadOf(3, CopyCheck::kNoBlockChecked, 1000)));
    // Neither read is a proof alone, but the second brought the same bytes for the same path, so
    // the two together become kReadTwice. The record is updated in place and keeps its id.
    const ArchiveRecord second =
        Saved(test::SavedRecord(path, test::ReadOf(3, CopyCheck::kLastBlockUnchecked, 2000)));
    EXPECT_EQ(second.id, first.id);
    EXPECT_EQ(second.check, CopyCheck::kReadTwice);
    ASSERT_EQ(Listed().size(), 1u);
    // The merged check must be in the database too, not only in the record handed back.
    EXPECT_EQ(Listed().front().check, CopyCheck::kReadTwice);

    // Other bytes under the same name: the old record described a file that is gone.
    const ArchiveRecord longer = Saved(test::SavedRecord(path, test::ReadOf(2), 41000123, 7, 300));
    const auto all = Listed();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all.front().points, 300u);
    // The earlier record was final and read twice. None of that may carry over to the new bytes,
    // which come from an archive still current.
    EXPECT_FALSE(all.front().final);
    EXPECT_EQ(all.front().sha256, longer.sha256);
}

TEST_F(ArchiveLibraryTest, FindsTheCopiesSavedWhileTheArchiveWasCurrent) {
    // Only the first two can match: the others are a final copy, another deployment and another
    // serial number.
    Saved(test::SavedRecord(PathIn("short.dtf"), test::ReadOf(2), 41000123, 7, 100));
    Saved(test::SavedRecord(PathIn("long.dtf"), test::ReadOf(2), 41000123, 7, 300));
    Saved(test::SavedRecord(PathIn("final.dtf"), test::ReadOf(3), 41000123, 7, 400));
    Saved(test::SavedRecord(PathIn("other.dtf"), test::ReadOf(2), 41000123, 8, 100));
    Saved(test::SavedRecord(PathIn("logger.dtf"), test::ReadOf(2), 41000124, 7, 100));
    // Not saved. It only supplies the logger start time that the saved records share.
    const ArchiveRecord anyOne = test::SavedRecord("x", test::ReadOf(2));

    std::vector<ArchiveRecord> copies;
    ASSERT_TRUE(library_.SavedWhileCurrent(41000123, 7, anyOne.loggerStart, copies).Ok());
    ASSERT_EQ(copies.size(), 2u);
    // The longer copy comes first although it was saved last.
    EXPECT_EQ(copies[0].path, PathIn("long.dtf"));
    EXPECT_EQ(copies[1].path, PathIn("short.dtf"));
    // The vector still holds two copies from the call before, so this also shows that a query
    // without matches empties it.
    ASSERT_TRUE(library_.SavedWhileCurrent(41000123, 7, anyOne.loggerStart + 1, copies).Ok());
    EXPECT_TRUE(copies.empty());
}

TEST_F(ArchiveLibraryTest, ListsNewestFirstBySerialTimeAndText) {
    auto record = [this](const char* name, std::uint32_t serial, std::int64_t start,
                         const char* description) {
        ArchiveRecord r = test::SavedRecord(PathIn(name), test::ReadOf(3), serial);
        r.startTime = start;
        // Every record spans 1000 seconds, which the range cases below rely on.
        r.endTime = start + 1000;
        r.description = description;
        return Saved(r);
    };
    record("a.dtf", 1001, 10000, "Lake 100% north");
    record("b.dtf", 1002, 30000, "Lake_south");
    record("c.dtf", 1001, 20000, "Barn");
    record("d.dtf", 1001, 40000, "Lake 100 north");

    // The first letters of the files listed.
    auto names = [this](std::optional<std::uint32_t> serial, std::optional<std::int64_t> from,
                        std::optional<std::int64_t> to, std::string search) {
        RecordFilter filter;
        filter.serial = serial;
        filter.from = from;
        filter.to = to;
        filter.search = std::move(search);
        std::string out;
        for (const ArchiveRecord& r : Listed(filter))
            out += std::filesystem::path(r.path).filename().string().substr(0, 1);
        return out;
    };
    const auto any = std::nullopt;
    // Ordered by start time, newest first: 40000, 30000, 20000, 10000.
    EXPECT_EQ(names(any, any, any, ""), "dbca");
    EXPECT_EQ(names(1001, any, any, ""), "dca");
    // c runs from 20000 to 21000 and b starts exactly at 30000, so touching the range at either
    // end is enough. a ends at 11000 and d starts at 40000, both outside.
    EXPECT_EQ(names(any, 20500, 30000, ""), "bc");  // overlapping the range
    // Letter case does not matter, as the descriptions say "Lake".
    EXPECT_EQ(names(any, any, any, "lake"), "dba");
    // Taken as a wildcard, the percent sign would let d, "Lake 100 north", match too.
    EXPECT_EQ(names(any, any, any, "100%"), "a");  // % and _ are literal
    EXPECT_EQ(names(any, any, any, "e_s"), "b");
    // The number is b's serial and appears in no description, so the search text covers serials as
    // well.
    EXPECT_EQ(names(any, any, any, "1002"), "b");
    // All conditions must hold: the serial leaves d, c and a, the start limit drops a, and the
    // text drops c.
    EXPECT_EQ(names(1001, 15000, any, "Lake"), "d");
}

TEST_F(ArchiveLibraryTest, ForgetsARecord) {
    const ArchiveRecord a = Saved(test::SavedRecord(PathIn("a.dtf"), test::ReadOf(3)));
    Saved(test::SavedRecord(PathIn("b.dtf"), test::ReadOf(3)));
    ASSERT_TRUE(library_.Forget(a.id).Ok());
    const auto left = Listed();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left.front().path, PathIn("b.dtf"));
}

// Saves of `count` records from their own connection, as another process would.
bool SaveMany(const std::string& library, const std::string& folder, const std::string& prefix,
              int count) {
    // Each caller opens its own connection, because an SQLite connection must not be carried
    // across a fork.
    ArchiveLibrary own;
    if (!own.Open(library).Ok())
        return false;
    for (int i = 0; i < count; ++i) {
        // Prefix and index make every path unique. A repeated path would update an existing record
        // and spoil the count at the end.
        ArchiveRecord r =
            test::SavedRecord(folder + "/" + prefix + std::to_string(i) + ".dtf", test::ReadOf(3));
        if (!own.Save(r).Ok())
            return false;
    }
    return true;
}

TEST_F(ArchiveLibraryTest, ProcessesSavingAtOnceLoseNoRecord) {
    constexpr int kEach = 150;
    const std::string file = PathIn("shared.sqlite");  // created by the racing processes
    std::vector<pid_t> children;
    for (const char* prefix : {"p", "q", "r"}) {
        // All forks come before the threads start. A child gets only the forking thread, and a
        // lock held by another one at that moment would stay locked in it.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // _exit leaves the child at once, without running the parent's test teardown, exit
        // handlers or buffered output a second time. The exit code carries the result back.
        if (child == 0)
            ::_exit(SaveMany(file, folder_.string(), prefix, kEach) ? 0 : 1);
        children.push_back(child);
    }
    // And threads of this process on connections of their own, at the same time.
    bool threadsOk[2] = {false, false};
    std::thread t0([&] { threadsOk[0] = SaveMany(file, folder_.string(), "s", kEach); });
    std::thread t1([&] { threadsOk[1] = SaveMany(file, folder_.string(), "t", kEach); });
    t0.join();
    t1.join();
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The exit code means something only after a normal exit, so a child killed by a signal
        // counts as a failure too.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_TRUE(threadsOk[0] && threadsOk[1]);

    ArchiveLibrary shared;
    ASSERT_TRUE(shared.Open(file).Ok());
    std::vector<ArchiveRecord> all;
    ASSERT_TRUE(shared.List({}, all).Ok());
    // Three processes and two threads with 150 saves each make 750 records.
    EXPECT_EQ(all.size(), 5u * kEach);
}

// Opens no library, since each test prepares its own files and opens them itself.
class LibraryFailure : public test::LibraryFolder {};

TEST_F(LibraryFailure, IsReportedInWordsThatNameTheFile) {
    std::filesystem::create_directory(PathIn("folder.sqlite"));
    // An ordinary file that one case uses as if it were a folder, so the library's folder cannot
    // be made.
    std::ofstream(PathIn("file")) << "x";
    std::ofstream(PathIn("garbage.sqlite")) << std::string(4096, 'g');
    {
        // The inner block closes both connections before the library tries the files.
        SqliteConnection other;
        ASSERT_EQ(other.Open(PathIn("other.sqlite")), SQLITE_OK);
        // A sound SQLite database that does not carry the library's application id.
        ASSERT_EQ(other.Execute("CREATE TABLE notes (text TEXT)"), SQLITE_OK);
        SqliteConnection newer;
        ASSERT_EQ(newer.Open(PathIn("newer.sqlite")), SQLITE_OK);
        // The right application id with a schema version above the known ones, so that only the
        // version check can refuse it.
        const std::string stamp =
            "PRAGMA application_id = " + std::to_string(kLibraryApplicationId) +
            "; PRAGMA user_version = 99";
        ASSERT_EQ(newer.Execute(stamp.c_str()), SQLITE_OK);
    }
    struct Case {
        std::string path;
        const char* words;
    };
    const Case cases[] = {
        {PathIn("folder.sqlite"), "is not a regular file"},
        {"/dev/null", "is not a regular file"},
        {PathIn("file/library.sqlite"), "cannot be created"},
        {PathIn("garbage.sqlite"), "not a database"},
        {PathIn("other.sqlite"), "a database of another program"},
        {PathIn("newer.sqlite"), "newer version of this program (library version 99"},
    };
    for (const Case& c : cases) {
        ArchiveLibrary library;
        const LibraryStatus status = library.Open(c.path);
        // Every cause shares one code, so the words of the message are what tells them apart.
        EXPECT_EQ(status.code, rc::kLibraryFailed) << c.path;
        EXPECT_NE(status.message.find(c.words), std::string::npos) << status.message;
        EXPECT_FALSE(library.IsOpen());
        ArchiveRecord record = test::SavedRecord(PathIn("a.dtf"), test::ReadOf(3));
        // After a failed Open the object stays closed, and saving reports the failure in the same
        // way.
        EXPECT_EQ(library.Save(record).code, rc::kLibraryFailed);
    }
}

TEST_F(LibraryFailure, ALibraryThatCannotBeWrittenSaysSo) {
    const std::string file = PathIn("library.sqlite");
    {
        // Creates a valid library and closes it again, so that the permissions are the only
        // obstacle left.
        ArchiveLibrary library;
        ASSERT_TRUE(library.Open(file).Ok());
    }
    // Others may enter the folder and read the file but write neither, which also stops SQLite
    // from creating its side files there.
    std::filesystem::permissions(folder_, std::filesystem::perms(0755));
    std::filesystem::permissions(file, std::filesystem::perms(0444));
    // Permission bits do not hold back root, so the attempt has to run as an ordinary user.
    const auto seen = test::RunUnprivileged([&] {
        ArchiveLibrary library;
        LibraryStatus status = library.Open(file);
        // Opening may succeed on a read-only file, in which case the first save has to report it.
        // Either message is accepted.
        if (status.Ok()) {
            ArchiveRecord record = test::SavedRecord(PathIn("a.dtf"), test::ReadOf(3));
            status = library.Save(record);
        }
        return status.message;
    });
    if (!seen)
        GTEST_SKIP() << "no unprivileged user";
    // The message must carry both the path and SQLite's own word for the cause.
    EXPECT_NE(seen->find(file), std::string::npos) << *seen;
    EXPECT_NE(seen->find("readonly"), std::string::npos) << *seen;
}

}  // namespace
}  // namespace vs
