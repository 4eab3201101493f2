/*
 * Wraps SQLite's C calls in two owners, one for the connection and one for each prepared
 * statement, and passes the result codes through. A statement comes from Prepare, has its
 * parameters bound, is stepped, and is read column by column while it stands on a row. Retrying,
 * IsBusy and Finished work on the codes alone: an attempt that ends busy is run again until a
 * deadline.
 */
#include "library/sqlite_connection.h"

#include <sqlite3.h>

#include <chrono>
#include <thread>
#include <utility>

namespace vs {

SqliteStatement::~SqliteStatement() {
    // Finalizing null does nothing, so a statement that was moved from or never prepared ends
    // cleanly.
    sqlite3_finalize(statement_);
}

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : statement_(std::exchange(other.statement_, nullptr)) {}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
    // Without this test a self-move would finalize the statement and then keep the dead pointer.
    if (this != &other) {
        sqlite3_finalize(statement_);
        statement_ = std::exchange(other.statement_, nullptr);
    }
    return *this;
}

int SqliteStatement::Bind(int index, std::int64_t value) {
    return sqlite3_bind_int64(statement_, index, value);
}

int SqliteStatement::BindDouble(int index, double value) {
    return sqlite3_bind_double(statement_, index, value);
}

int SqliteStatement::Bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite take its own copy, so the caller's text may go away as soon as
    // this returns.
    return sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_TRANSIENT,
                               SQLITE_UTF8);
}

int SqliteStatement::BindBlob(int index, std::span<const std::uint8_t> bytes) {
    return sqlite3_bind_blob64(statement_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
}

int SqliteStatement::BindNull(int index) {
    return sqlite3_bind_null(statement_, index);
}

int SqliteStatement::Step() {
    return sqlite3_step(statement_);
}

void SqliteStatement::Reset() {
    // The code dropped here only repeats a failure that the last Step already returned.
    sqlite3_reset(statement_);
}

bool SqliteStatement::IsNull(int column) const {
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

std::int64_t SqliteStatement::Int(int column) const {
    return sqlite3_column_int64(statement_, column);
}

double SqliteStatement::Double(int column) const {
    return sqlite3_column_double(statement_, column);
}

std::string SqliteStatement::Text(int column) const {
    const auto* text = sqlite3_column_text(statement_, column);
    // Asked after the text, because that call may convert the value to UTF-8 and change its
    // length. Taking the length from here also keeps any zero bytes inside the text.
    const int length = sqlite3_column_bytes(statement_, column);
    return text == nullptr
               ? std::string()
               : std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length));
}

// The span points into SQLite's own memory: copy the bytes before the next Step or Reset, or
// before the statement is destroyed.
std::span<const std::uint8_t> SqliteStatement::Blob(int column) const {
    const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement_, column));
    const int length = sqlite3_column_bytes(statement_, column);
    return bytes == nullptr
               ? std::span<const std::uint8_t>()
               : std::span<const std::uint8_t>(bytes, static_cast<std::size_t>(length));
}

SqliteConnection::~SqliteConnection() {
    // Statements are finalized by their owners first; close_v2 waits for any left behind.
    sqlite3_close_v2(db_);
}

int SqliteConnection::Open(const std::string& path) {
    sqlite3_close_v2(db_);
    db_ = nullptr;
    // With SQLITE_OPEN_EXRESCODE, calls return extended codes, which is why IsBusy has to mask
    // them.
    const int code = sqlite3_open_v2(
        path.c_str(), &db_,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX | SQLITE_OPEN_EXRESCODE,
        nullptr);
    if (code != SQLITE_OK) {
        // A handle comes back even from a failed open, only to carry the words.
        openError_ = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
        // The message belongs to the handle, so it is copied into openError_ before this close.
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
    return code;
}

void SqliteConnection::SetBusyTimeout(int milliseconds) {
    sqlite3_busy_timeout(db_, milliseconds);
}

int SqliteConnection::Execute(const char* sql) {
    return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
}

int SqliteConnection::Prepare(std::string_view sql, SqliteStatement& out) {
    sqlite3_stmt* statement = nullptr;
    const int code =
        sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &statement, nullptr);
    // Finalizes whatever `out` held before. After a failed prepare the new pointer is null, so
    // `out` ends up empty and does not keep its old statement.
    out = SqliteStatement();
    out.statement_ = statement;
    return code;
}

std::string SqliteConnection::Error() const {
    return db_ == nullptr ? openError_ : std::string(sqlite3_errmsg(db_));
}

bool IsBusy(int sqliteCode) {
    // The low byte is the primary code: SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xFF gives 5,
    // SQLITE_BUSY.
    const int primary = sqliteCode & 0xFF;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

namespace {

constexpr auto kRetryFor = std::chrono::seconds(30);

}  // namespace

int Retrying(const std::function<int()>& attempt) {
    const auto deadline = std::chrono::steady_clock::now() + kRetryFor;
    for (int round = 0;; ++round) {
        const int code = attempt();
        // The clock is read only after an attempt, so there is at least one, and a rival that
        // never lets go leaves the caller with the last busy code.
        if (!IsBusy(code) || std::chrono::steady_clock::now() >= deadline)
            return code;
        // A little longer each round, and not in step with a rival that started alike.
        const auto pause = std::chrono::milliseconds(
            2 + (round % 16) * 3 +
            static_cast<int>(std::hash<std::thread::id>{}(std::this_thread::get_id()) % 7));
        // Rounds 0 to 15 wait 2 to 47 ms plus 0 to 6 ms by thread; round 16 starts again at 2.
        std::this_thread::sleep_for(pause);
    }
}

int Finished(int step) {
    // SQLITE_ROW comes back unchanged, so a statement with rows still to give does not pass for
    // finished.
    return step == SQLITE_DONE ? SQLITE_OK : step;
}

}  // namespace vs
