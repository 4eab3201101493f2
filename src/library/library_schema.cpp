/*
 * Creates the library's tables and upgrades older files, one numbered step at a time.
 * MigrateSchema does everything in a single write transaction: it reads the file's marks, refuses
 * a file that is foreign or too new, applies the missing steps and stamps the new version. A
 * failure after the transaction has begun rolls it back, so a file is never left between two
 * versions. The version lives in SQLite's user_version and the mark of ownership in
 * application_id.
 */
#include "library/library_schema.h"

#include <sqlite3.h>

#include <iterator>

namespace vs {

namespace {

// One upgrade step, whose `sql` may hold several statements. Rows must stand in ascending order of
// version, since they are applied in table order and the last one is taken as the latest.
struct Migration {
    int version;  // the version a file has once the step is applied
    const char* sql;
};

// One row per version, never changed once released: a later version adds a row.
constexpr Migration kMigrations[] = {
    {1, R"sql(
CREATE TABLE archive (
    id INTEGER PRIMARY KEY,
    serial INTEGER NOT NULL,
    deployment INTEGER NOT NULL,
    header BLOB NOT NULL CHECK (length(header) = 244),
    logger_start INTEGER NOT NULL,
    start_time INTEGER NOT NULL,
    end_time INTEGER NOT NULL,
    interval INTEGER NOT NULL,
    points INTEGER NOT NULL,
    memory_size INTEGER NOT NULL,
    wrapped INTEGER NOT NULL,
    wrap_count INTEGER NOT NULL,
    description TEXT NOT NULL,
    logger_text TEXT NOT NULL,
    sha256 TEXT NOT NULL CHECK (length(sha256) = 64),
    file_length INTEGER NOT NULL,
    path TEXT NOT NULL UNIQUE,
    read_at INTEGER,
    saved_at INTEGER NOT NULL,
    archive_number INTEGER,
    current_archive INTEGER,
    logger_stopped INTEGER NOT NULL,
    checked TEXT NOT NULL CHECK (checked IN ('every block', 'last block unchecked',
                                             'no block checked', 'read twice', 'unknown')),
    origin TEXT NOT NULL CHECK (origin IN ('saved', 'added')),
    final INTEGER NOT NULL
) STRICT;
CREATE INDEX archive_by_start ON archive (start_time DESC, id DESC);
CREATE INDEX archive_by_serial ON archive (serial, start_time DESC, id DESC);
CREATE INDEX archive_by_deployment ON archive (serial, deployment, logger_start);
)sql"},
    // Calibrations of loggers' measurements, with who recorded each and when. A correction is
    // withdrawn rather than deleted, so that what a report applied stays on record.
    {2, R"sql(
CREATE TABLE calibration (
    id INTEGER PRIMARY KEY,
    serial INTEGER NOT NULL,
    measurement TEXT NOT NULL CHECK (length(measurement) > 0),
    kind TEXT NOT NULL CHECK (kind IN ('offset', 'two-point')),
    offset_value REAL,
    reading_1 REAL,
    actual_1 REAL,
    reading_2 REAL,
    actual_2 REAL,
    unit TEXT NOT NULL,
    valid_from INTEGER,
    note TEXT NOT NULL,
    set_by TEXT NOT NULL,
    set_at INTEGER NOT NULL,
    withdrawn_by TEXT,
    withdrawn_at INTEGER,
    CHECK ((kind = 'offset') = (offset_value IS NOT NULL)),
    CHECK ((kind = 'two-point') = (reading_1 IS NOT NULL AND actual_1 IS NOT NULL AND
                                   reading_2 IS NOT NULL AND actual_2 IS NOT NULL)),
    CHECK (kind = 'offset' OR reading_1 <> reading_2)
) STRICT;
CREATE INDEX calibration_by_serial ON calibration (serial, set_at);
)sql"},
};

// Reads the connection's current error text, so it has to be called before a ROLLBACK, which could
// replace that text.
LibraryStatus Failure(const SqliteConnection& db, const std::string& path, const char* what) {
    return LibraryFailure("the archive library " + path + " " + what + ": " + db.Error());
}

// One integer from a statement that returns one row of one column.
bool QueryInt(SqliteConnection& db, const char* sql, std::int64_t& value) {
    SqliteStatement statement;
    if (db.Prepare(sql, statement) != SQLITE_OK || statement.Step() != SQLITE_ROW)
        return false;
    value = statement.Int(0);
    return true;
}

}  // namespace

int LatestSchemaVersion() {
    return std::prev(std::end(kMigrations))->version;
}

// `version` is written only on success. `busy` is set only from the codes of BEGIN and COMMIT, and
// tells the caller that a lock was the cause rather than the file itself.
LibraryStatus MigrateSchema(SqliteConnection& db, const std::string& path, int& version,
                            bool& busy) {
    busy = false;
    // Writing is taken at once: two processes cannot both find version 0 and both create.
    if (const int code = db.Execute("BEGIN IMMEDIATE"); code != SQLITE_OK) {
        // No transaction was opened, so there is nothing to roll back.
        busy = IsBusy(code);
        return Failure(db, path, "cannot be opened");
    }
    std::int64_t applicationId = 0;
    std::int64_t current = 0;
    std::int64_t tables = 0;
    // Read inside the transaction, so no other process can change these values before the steps
    // below act on them. sqlite_schema lists indexes and views as well as tables.
    if (!QueryInt(db, "PRAGMA application_id", applicationId) ||
        !QueryInt(db, "PRAGMA user_version", current) ||
        !QueryInt(db, "SELECT count(*) FROM sqlite_schema", tables)) {
        LibraryStatus status = Failure(db, path, "cannot be read");
        db.Execute("ROLLBACK");
        return status;
    }
    const bool ours = applicationId == kLibraryApplicationId;
    // A new, empty file shows 0, 0 and 0 and is accepted. A file without our id that has a single
    // table, or any version number, is refused untouched.
    if (!ours && (applicationId != 0 || current != 0 || tables != 0)) {
        db.Execute("ROLLBACK");
        return LibraryFailure("the archive library " + path +
                              " is a database of another program, not an archive library");
    }
    // An older program does not know what later steps changed, so it leaves such a file alone.
    if (current > LatestSchemaVersion()) {
        db.Execute("ROLLBACK");
        return LibraryFailure("the archive library " + path + " was written by a newer version" +
                              " of this program (library version " + std::to_string(current) +
                              ", this program knows up to " +
                              std::to_string(LatestSchemaVersion()) + ")");
    }
    // A file at version 1 skips the first row and gets only the calibration table; a new file gets
    // both steps.
    for (const Migration& step : kMigrations) {
        if (step.version <= current)
            continue;
        if (db.Execute(step.sql) != SQLITE_OK) {
            LibraryStatus status = Failure(db, path, "cannot be brought up to date");
            // SQLite's table and index creation is transactional, so this also undoes the steps
            // that had already succeeded.
            db.Execute("ROLLBACK");
            return status;
        }
    }
    const std::string stamp = "PRAGMA application_id = " + std::to_string(kLibraryApplicationId) +
                              "; PRAGMA user_version = " + std::to_string(LatestSchemaVersion());
    // A file already up to date is not stamped again, so opening it writes nothing.
    if ((current != LatestSchemaVersion() || !ours) && db.Execute(stamp.c_str()) != SQLITE_OK) {
        LibraryStatus status = Failure(db, path, "cannot be brought up to date");
        db.Execute("ROLLBACK");
        return status;
    }
    if (const int code = db.Execute("COMMIT"); code != SQLITE_OK) {
        busy = IsBusy(code);
        LibraryStatus status = Failure(db, path, "cannot be brought up to date");
        // A COMMIT refused because of a lock leaves the transaction open; without this the
        // connection would keep its write lock.
        db.Execute("ROLLBACK");
        return status;
    }
    version = LatestSchemaVersion();
    return {};
}

}  // namespace vs
