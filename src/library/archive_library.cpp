/*
 * Keeps one database row per archive file, keyed by the file's path, and answers queries on those
 * rows. Open must succeed first: it prepares the SQLite connection and brings the schema up to
 * date, and the other calls return a failure while the library is not open. Records go in through
 * BindRecord and come back through ReadRecord, which depend on the same column order. Statements
 * run inside Retrying, so each such body may run more than once and has to start from a fresh
 * state. SQLite codes stay inside; callers get a LibraryStatus.
 */
#include "library/archive_library.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <variant>

#include "library/library_schema.h"

namespace vs {

namespace {

// A connection waits this long for another's lock within one statement; a transaction that
// still finds the library busy is tried again (Retrying). A save holds the lock for
// milliseconds, so only a library stuck in another program's hands runs out.
constexpr int kBusyTimeoutMs = 5000;

// The record's columns after the id, in the order in which they are bound and read.
constexpr const char* kColumns[] = {
    "serial",         "deployment",  "header",      "logger_start",   "start_time",
    "end_time",       "interval",    "points",      "memory_size",    "wrapped",
    "wrap_count",     "description", "logger_text", "sha256",         "file_length",
    "path",           "read_at",     "saved_at",    "archive_number", "current_archive",
    "logger_stopped", "checked",     "origin",      "final"};
// The SQL texts follow this list by themselves, but BindRecord and ReadRecord use literal numbers.
// A column added or moved here needs the same change in both. Their numbers agree: serial is
// parameter 1 when written and column 1 when read, because the id takes column 0.
constexpr int kColumnCount = static_cast<int>(std::size(kColumns));

std::string ColumnList() {
    std::string list = "id";
    for (const char* column : kColumns)
        list += std::string(", ") + column;
    return list;
}

// Gives "INSERT INTO archive (serial, deployment, ...) VALUES (?1, ?2, ...) ON CONFLICT (path) DO
// UPDATE SET serial = excluded.serial, ... RETURNING id". The id is not among the columns, so a
// path that is already recorded keeps its row and its id while the other columns are overwritten.
// SQLite accepts the conflict clause only if path has a unique index.
std::string UpsertSql() {
    std::string names;
    std::string values;
    std::string updates;
    for (int i = 0; i < kColumnCount; ++i) {
        const std::string column = kColumns[i];
        const std::string comma = i == 0 ? "" : ", ";
        names += comma + column;
        values += comma + "?" + std::to_string(i + 1);
        updates += comma + column + " = excluded." + column;
    }
    return "INSERT INTO archive (" + names + ") VALUES (" + values +
           ") ON CONFLICT (path) DO UPDATE SET " + updates + " RETURNING id";
}

// An empty optional is stored as NULL rather than 0, so that ReadRecord can tell "not known" from
// a real 0.
template <typename T>
int BindOptional(SqliteStatement& statement, int index, const std::optional<T>& value) {
    return value ? statement.Bind(index, static_cast<std::int64_t>(*value))
                 : statement.BindNull(index);
}

int BindRecord(SqliteStatement& s, const ArchiveRecord& r) {
    int code = SQLITE_OK;
    // Keeps the first failing code; later binds still run but cannot hide it.
    auto bind = [&code](int result) {
        if (code == SQLITE_OK)
            code = result;
    };
    bind(s.Bind(1, std::int64_t{r.serial}));
    bind(s.Bind(2, std::int64_t{r.deployment}));
    bind(s.BindBlob(3, r.header));
    bind(s.Bind(4, std::int64_t{r.loggerStart}));
    bind(s.Bind(5, r.startTime));
    bind(s.Bind(6, r.endTime));
    bind(s.Bind(7, std::int64_t{r.interval}));
    bind(s.Bind(8, std::int64_t{r.points}));
    bind(s.Bind(9, std::int64_t{r.memorySize}));
    bind(s.Bind(10, std::int64_t{r.wrapped}));
    bind(s.Bind(11, std::int64_t{r.wrapCount}));
    bind(s.Bind(12, r.description));
    bind(s.Bind(13, r.loggerText));
    bind(s.Bind(14, r.sha256));
    bind(s.Bind(15, static_cast<std::int64_t>(r.fileLength)));
    bind(s.Bind(16, r.path));
    bind(BindOptional(s, 17, r.readAt));
    bind(s.Bind(18, r.savedAt));
    bind(BindOptional(s, 19, r.archiveNumber));
    bind(BindOptional(s, 20, r.currentArchive));
    bind(s.Bind(21, std::int64_t{r.loggerStopped}));
    bind(s.Bind(22, CopyCheckText(r.check)));
    bind(s.Bind(23, CopyOriginText(r.origin)));
    bind(s.Bind(24, std::int64_t{r.final}));
    return code;
}

// A row of ColumnList(): the id in column 0, then kColumns.
ArchiveRecord ReadRecord(const SqliteStatement& s) {
    ArchiveRecord r;
    auto u16 = [&s](int column) { return static_cast<std::uint16_t>(s.Int(column)); };
    auto u32 = [&s](int column) { return static_cast<std::uint32_t>(s.Int(column)); };
    r.id = s.Int(0);
    r.serial = u32(1);
    r.deployment = u16(2);
    const auto header = s.Blob(3);
    // Limited by the shorter side: a short blob fills only the start of the header and a long one
    // is cut, so a damaged row cannot write past the array.
    std::copy_n(header.begin(), std::min(header.size(), r.header.size()), r.header.begin());
    r.loggerStart = u32(4);
    r.startTime = s.Int(5);
    r.endTime = s.Int(6);
    r.interval = u32(7);
    r.points = u32(8);
    r.memorySize = u32(9);
    r.wrapped = s.Int(10) != 0;
    r.wrapCount = u16(11);
    r.description = s.Text(12);
    r.loggerText = s.Text(13);
    r.sha256 = s.Text(14);
    r.fileLength = static_cast<std::uint64_t>(s.Int(15));
    r.path = s.Text(16);
    if (!s.IsNull(17))
        r.readAt = s.Int(17);
    r.savedAt = s.Int(18);
    if (!s.IsNull(19))
        r.archiveNumber = u16(19);
    if (!s.IsNull(20))
        r.currentArchive = u16(20);
    r.loggerStopped = s.Int(21) != 0;
    // A text that names no known check or origin does not make the row unreadable; it falls back
    // to kUnknown here and to kAdded below.
    if (!CopyCheckFromText(s.Text(22), r.check))
        r.check = CopyCheck::kUnknown;
    if (!CopyOriginFromText(s.Text(23), r.origin))
        r.origin = CopyOrigin::kAdded;
    r.final = s.Int(24) != 0;
    return r;
}

using Parameter = std::variant<std::int64_t, std::string>;

// SQLite numbers parameters from 1, so the element at position i fills ?i+1. The caller's SQL must
// number its placeholders in the order of the vector.
int BindParameters(SqliteStatement& statement, const std::vector<Parameter>& parameters) {
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        const int index = static_cast<int>(i + 1);
        const int code = std::holds_alternative<std::int64_t>(parameters[i])
                             ? statement.Bind(index, std::get<std::int64_t>(parameters[i]))
                             : statement.Bind(index, std::get<std::string>(parameters[i]));
        if (code != SQLITE_OK)
            return code;
    }
    return SQLITE_OK;
}

// Records of `SELECT ... FROM archive <tail>`; the SQLite code of the first failure.
int SelectRecords(SqliteConnection& db, const std::string& tail,
                  const std::vector<Parameter>& parameters, std::vector<ArchiveRecord>& out) {
    // Cleared before anything can fail, so a repeated attempt does not append to the rows of the
    // one before.
    out.clear();
    SqliteStatement statement;
    int code = db.Prepare("SELECT " + ColumnList() + " FROM archive " + tail, statement);
    if (code == SQLITE_OK)
        code = BindParameters(statement, parameters);
    while (code == SQLITE_OK) {
        const int step = statement.Step();
        if (step != SQLITE_ROW) {
            code = Finished(step);
            break;
        }
        out.push_back(ReadRecord(statement));
    }
    // A failure halfway through the rows gives no partial list.
    if (code != SQLITE_OK)
        out.clear();
    return code;
}

// SQL text that LIKE matches literally inside any text.
std::string ContainsPattern(const std::string& text) {
    // The backslash works as an escape only where the query says ESCAPE '\', as List does. The
    // text 50%_a becomes %50\%\_a%, and an empty text becomes %%, which matches any text.
    std::string pattern = "%";
    for (char c : text) {
        if (c == '%' || c == '_' || c == '\\')
            pattern.push_back('\\');
        pattern.push_back(c);
    }
    return pattern + "%";
}

}  // namespace

// `what` completes the sentence: "cannot be read" gives "the archive library <path> cannot be
// read: <SQLite's message>".
LibraryStatus ArchiveLibrary::Failure(const char* what) const {
    return LibraryFailure("the archive library " + path_ + " " + what + ": " + db_.Error());
}

LibraryStatus ArchiveLibrary::Open(const std::string& path) {
    // Set again only after the migration has succeeded, so a failed Open does not keep the version
    // of an earlier one.
    version_ = 0;
    if (path.empty())
        return LibraryFailure("the archive library has no place: there is no home folder");
    path_ = LibraryPathOf(path);
    namespace fs = std::filesystem;
    struct stat info {};
    if (::stat(path_.c_str(), &info) == 0) {
        // Opening a device or a FIFO for a database would read or write where it does harm.
        if (!S_ISREG(info.st_mode))
            return LibraryFailure("the archive library " + path_ + " is not a regular file");
    } else {
        // Reached whenever stat fails, usually because the library does not exist yet. SQLite
        // creates the database file but not its folders; a folder that already exists is no error
        // here.
        std::error_code error;
        fs::create_directories(fs::path(path_).parent_path(), error);
        if (error) {
            return LibraryFailure("the archive library's folder " +
                                  fs::path(path_).parent_path().string() +
                                  " cannot be created: " + error.message());
        }
    }
    if (db_.Open(path_) != SQLITE_OK)
        return Failure("cannot be opened");
    db_.SetBusyTimeout(kBusyTimeoutMs);

    // Readers never wait for a writer in WAL mode, and a writer holds its lock only while it
    // commits. Normal synchronisation keeps the file sound through a crash or a power cut; a
    // record lost with the last moments before one only makes the next download read that
    // archive again.
    std::string journal;
    const int code = Retrying([this, &journal] {
        SqliteStatement statement;
        int result = db_.Prepare("PRAGMA journal_mode = WAL", statement);
        if (result == SQLITE_OK) {
            result = statement.Step();
            if (result == SQLITE_ROW) {
                journal = statement.Text(0);
                result = SQLITE_OK;
            }
        }
        return result;
    });
    if (code != SQLITE_OK)
        return Failure("cannot be opened");
    if (db_.Execute("PRAGMA synchronous = NORMAL") != SQLITE_OK)
        return Failure("cannot be opened");

    LibraryStatus status;
    int version = 0;
    // The result of Retrying is not needed: `status` holds the outcome of the last attempt. Only a
    // busy library is reported as a failure to Retrying, so other migration errors end at once.
    Retrying([&] {
        bool busy = false;
        status = MigrateSchema(db_, path_, version, busy);
        return busy ? SQLITE_BUSY : SQLITE_OK;
    });
    if (status.Ok())
        version_ = version;
    return status;
}

LibraryStatus ArchiveLibrary::Save(ArchiveRecord& record) {
    if (!IsOpen())
        return LibraryFailure("the archive library " + path_ + " is not open");
    // The path is the row's key, so it takes its library form before both the lookup and the
    // insert; otherwise one file could get two rows.
    record.path = LibraryPathOf(record.path);
    if (record.savedAt == 0)
        record.savedAt = static_cast<std::int64_t>(std::time(nullptr));
    static const std::string upsert = UpsertSql();
    ArchiveRecord stored;
    const int code = Retrying([&] {
        // Takes the write lock before the old row is read, so no other connection can change that
        // row between the lookup and the upsert. If this fails no transaction has begun, and there
        // is nothing to roll back.
        int result = db_.Execute("BEGIN IMMEDIATE");
        if (result != SQLITE_OK)
            return result;
        std::vector<ArchiveRecord> existing;
        result = SelectRecords(db_, "WHERE path = ?1", {record.path}, existing);
        // With the same checksum the file's contents are unchanged, and the old row's proofs are
        // merged with the new record. With another checksum the old proofs are about other bytes,
        // so the new record replaces the row as it is.
        stored = record;
        if (result == SQLITE_OK && !existing.empty() && existing.front().sha256 == record.sha256)
            stored = MergeProofs(existing.front(), record);
        SqliteStatement statement;
        if (result == SQLITE_OK)
            result = db_.Prepare(upsert, statement);
        if (result == SQLITE_OK)
            result = BindRecord(statement, stored);
        if (result == SQLITE_OK) {
            result = statement.Step();
            if (result == SQLITE_ROW) {
                stored.id = statement.Int(0);
                // The first step delivers the id from RETURNING; this second one runs the
                // statement to its end.
                result = statement.Step();
            }
            result = Finished(result);
        }
        // Lets go of the statement before the transaction ends, since SQLite refuses a COMMIT
        // while a writing statement is still in progress.
        statement = SqliteStatement();
        if (result == SQLITE_OK)
            result = db_.Execute("COMMIT");
        // Also needed when COMMIT itself found the library busy: the transaction would stay open,
        // and the BEGIN of the next attempt would fail.
        if (result != SQLITE_OK)
            db_.Execute("ROLLBACK");
        return result;
    });
    if (code != SQLITE_OK)
        return Failure("was not updated");
    // The caller sees the merged record and its id only after the commit. After a failed save,
    // only the path and savedAt of its record may have changed.
    record = stored;
    return {};
}

// A recorded copy counts only if the path, the checksum and the whole header agree and
// ProvesArchive accepts the record. No match is not an error: the status is Ok and `proof` is
// empty, while a failed read shows in the status.
LibraryStatus ArchiveLibrary::ProvenCopy(const std::string& path, const std::string& sha256,
                                         const RecordedHeader& header,
                                         std::optional<ArchiveRecord>& proof) {
    proof.reset();
    std::optional<ArchiveRecord> record;
    LibraryStatus status = RecordOfPath(path, record);
    if (status.Ok() && record && record->sha256 == sha256 && record->header == header &&
        ProvesArchive(*record)) {
        proof = std::move(record);
    }
    return status;
}

// The three values together identify one deployment. The record with the most points comes first:
// of copies with 500 and 800 points, the one with 800. Equal counts are ordered by the later save,
// then by the higher id.
LibraryStatus ArchiveLibrary::SavedWhileCurrent(std::uint32_t serial, std::uint16_t deployment,
                                                std::uint32_t loggerStart,
                                                std::vector<ArchiveRecord>& out) {
    if (!IsOpen())
        return LibraryFailure("the archive library " + path_ + " is not open");
    const int code = Retrying([&] {
        return SelectRecords(
            db_,
            "WHERE serial = ?1 AND deployment = ?2 AND logger_start = ?3 "
            "AND origin = 'saved' AND final = 0 "
            "ORDER BY points DESC, saved_at DESC, id DESC",
            {std::int64_t{serial}, std::int64_t{deployment}, std::int64_t{loggerStart}}, out);
    });
    return code == SQLITE_OK ? LibraryStatus{} : Failure("cannot be read");
}

// A path without a record gives Ok with `out` empty. Since a path has at most one row, the first
// one found is the answer.
LibraryStatus ArchiveLibrary::RecordOfPath(const std::string& path,
                                           std::optional<ArchiveRecord>& out) {
    out.reset();
    if (!IsOpen())
        return LibraryFailure("the archive library " + path_ + " is not open");
    std::vector<ArchiveRecord> found;
    const int code = Retrying(
        [&] { return SelectRecords(db_, "WHERE path = ?1", {LibraryPathOf(path)}, found); });
    if (code != SQLITE_OK)
        return Failure("cannot be read");
    if (!found.empty())
        out = std::move(found.front());
    return {};
}

LibraryStatus ArchiveLibrary::List(const RecordFilter& filter, std::vector<ArchiveRecord>& out) {
    if (!IsOpen())
        return LibraryFailure("the archive library " + path_ + " is not open");
    std::string where;
    std::vector<Parameter> parameters;
    auto add = [&](const std::string& condition) {
        where += (where.empty() ? "WHERE " : " AND ") + condition;
    };
    if (filter.serial) {
        // Each value is added before its condition is written, so the vector's size is the
        // placeholder's number. With only `serial` and `to` set, the text is "WHERE serial = ?1
        // AND start_time <= ?2".
        parameters.emplace_back(std::int64_t{*filter.serial});
        add("serial = ?" + std::to_string(parameters.size()));
    }
    // Together the two limits keep each record whose time span overlaps from..to, ends included.
    // For 100..200, a record of 50..120 is listed and one of 210..300 is not.
    if (filter.from) {
        parameters.emplace_back(*filter.from);
        add("end_time >= ?" + std::to_string(parameters.size()));
    }
    if (filter.to) {
        parameters.emplace_back(*filter.to);
        add("start_time <= ?" + std::to_string(parameters.size()));
    }
    if (!filter.search.empty()) {
        parameters.emplace_back(ContainsPattern(filter.search));
        // One parameter serves all four comparisons. The serial number is compared as text, so a
        // search for 12 also finds 3125.
        const std::string p = "?" + std::to_string(parameters.size());
        add("(description LIKE " + p + " ESCAPE '\\' OR logger_text LIKE " + p +
            " ESCAPE '\\' OR path LIKE " + p + " ESCAPE '\\' OR CAST(serial AS TEXT) LIKE " + p +
            " ESCAPE '\\')");
    }
    const std::string tail = where + " ORDER BY start_time DESC, id DESC";
    const int code = Retrying([&] { return SelectRecords(db_, tail, parameters, out); });
    return code == SQLITE_OK ? LibraryStatus{} : Failure("cannot be read");
}

// Removes the record only; the archive file itself is not touched. An id without a row deletes
// nothing and still gives Ok.
LibraryStatus ArchiveLibrary::Forget(std::int64_t id) {
    if (!IsOpen())
        return LibraryFailure("the archive library " + path_ + " is not open");
    const int code = Retrying([&] {
        SqliteStatement statement;
        int result = db_.Prepare("DELETE FROM archive WHERE id = ?1", statement);
        if (result == SQLITE_OK)
            result = statement.Bind(1, id);
        if (result == SQLITE_OK)
            result = Finished(statement.Step());
        return result;
    });
    return code == SQLITE_OK ? LibraryStatus{} : Failure("was not updated");
}

}  // namespace vs
