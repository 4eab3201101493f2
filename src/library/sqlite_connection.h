// A thin owner of an SQLite connection and of its prepared statements. Every call answers with
// SQLite's own result code; the words of a failure come from the connection at that moment.
// Nothing here throws.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace vs {

class SqliteStatement {
public:
    SqliteStatement() = default;
    ~SqliteStatement();
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&& other) noexcept;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Parameters count from 1, columns from 0, as in SQLite.
    int Bind(int index, std::int64_t value);
    int Bind(int index, std::string_view text);
    int BindBlob(int index, std::span<const std::uint8_t> bytes);
    int BindNull(int index);
    int BindDouble(int index, double value);
    // SQLITE_ROW, SQLITE_DONE or a failure.
    int Step();
    // Ready to run again, with its parameters kept.
    void Reset();

    bool IsNull(int column) const;
    std::int64_t Int(int column) const;
    std::string Text(int column) const;
    double Double(int column) const;
    std::span<const std::uint8_t> Blob(int column) const;

private:
    friend class SqliteConnection;
    sqlite3_stmt* statement_ = nullptr;
};

class SqliteConnection {
public:
    SqliteConnection() = default;
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    // Opens (or creates) the database file for reading and writing.
    int Open(const std::string& path);
    bool IsOpen() const { return db_ != nullptr; }
    // How long a statement waits for another connection's lock before it gives up busy.
    void SetBusyTimeout(int milliseconds);
    // Runs one or more statements that return no rows.
    int Execute(const char* sql);
    int Prepare(std::string_view sql, SqliteStatement& out);
    // The words of the last failure on this connection.
    std::string Error() const;

private:
    sqlite3* db_ = nullptr;
    std::string openError_;
};

// SQLITE_BUSY or SQLITE_LOCKED, in any of their extended forms: another connection holds the
// lock, and trying again later may succeed.
bool IsBusy(int sqliteCode);

// Runs `attempt` (which answers with an SQLite code) again while another connection holds the
// lock, for at most 30 seconds.
int Retrying(const std::function<int()>& attempt);

// SQLITE_OK for a statement that ran to its end, else the step's code.
int Finished(int step);

}  // namespace vs
