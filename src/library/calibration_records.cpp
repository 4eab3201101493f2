// The calibration table of the archive library: ArchiveLibrary's calibration operations.
#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

#include <ctime>

#include "library/archive_library.h"

namespace vs {

namespace {

// ReadCalibration reads these columns by position, 0 for id up to 15 for withdrawn_at, so a column
// added or moved here must be moved there too.
constexpr const char* kCalibrationColumns =
    "id, serial, measurement, kind, offset_value, reading_1, actual_1, reading_2, actual_2, "
    "unit, valid_from, note, set_by, set_at, withdrawn_by, withdrawn_at";

// The login name of the user running this program, or their user number.
std::string LoginName() {
    const uid_t uid = ::getuid();
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf answers -1 when the system sets no limit, and 16384 bytes are used then.
    std::string buffer(static_cast<std::size_t>(size > 0 ? size : 16384), '\0');
    struct passwd entry {};
    struct passwd* found = nullptr;
    // getpwuid_r returns 0 with a null `found` when the user has no entry, so both are tested. The
    // name lies in `buffer` and is copied into the returned string before the buffer goes.
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_name != nullptr && *found->pw_name != '\0')
        return found->pw_name;
    return "uid " + std::to_string(uid);
}

// Fills parameters 1 to 13 of the INSERT in SaveCalibration. The values that the other kind would
// use are bound as NULL, because the table's CHECKs accept an offset value only with "offset" and
// four readings only with "two-point". Returns the first failing code, or SQLITE_OK.
int BindCalibration(SqliteStatement& s, const CalibrationEntry& e) {
    const Correction& c = e.correction;
    const bool offset = c.kind == CorrectionKind::kOffset;
    int code = SQLITE_OK;
    // Keeps the first error. Later binds still run, but their results cannot hide it.
    const auto bind = [&code](int result) {
        if (code == SQLITE_OK)
            code = result;
    };
    bind(s.Bind(1, static_cast<std::int64_t>(e.serial)));
    bind(s.Bind(2, e.measurement));
    bind(s.Bind(3, offset ? "offset" : "two-point"));
    bind(offset ? s.BindDouble(4, c.offset) : s.BindNull(4));
    // Point 0 goes to parameters 5 and 6, point 1 to 7 and 8.
    for (int k = 0; k < 2; ++k) {
        bind(offset ? s.BindNull(5 + 2 * k) : s.BindDouble(5 + 2 * k, c.points[k].reading));
        bind(offset ? s.BindNull(6 + 2 * k) : s.BindDouble(6 + 2 * k, c.points[k].actual));
    }
    bind(s.Bind(9, c.unit));
    bind(e.validFrom ? s.Bind(10, *e.validFrom) : s.BindNull(10));
    bind(s.Bind(11, e.note));
    bind(s.Bind(12, e.setBy));
    bind(s.Bind(13, e.setAt));
    return code;
}

// Turns the current row of a SELECT over kCalibrationColumns into an entry; the statement must
// stand on a row. NULL in valid_from or withdrawn_at leaves the optional field unset, and `source`
// is set here because no column holds it.
CalibrationEntry ReadCalibration(const SqliteStatement& s) {
    CalibrationEntry e;
    e.id = s.Int(0);
    e.serial = static_cast<std::uint32_t>(s.Int(1));
    e.measurement = s.Text(2);
    Correction& c = e.correction;
    c.kind = s.Text(3) == "offset" ? CorrectionKind::kOffset : CorrectionKind::kTwoPoint;
    if (c.kind == CorrectionKind::kOffset) {
        c.offset = s.Double(4);
    } else {
        c.points[0] = {s.Double(5), s.Double(6)};
        c.points[1] = {s.Double(7), s.Double(8)};
    }
    c.unit = s.Text(9);
    if (!s.IsNull(10))
        e.validFrom = s.Int(10);
    e.note = s.Text(11);
    e.setBy = s.Text(12);
    e.setAt = s.Int(13);
    e.withdrawnBy = s.Text(14);
    if (!s.IsNull(15))
        e.withdrawnAt = s.Int(15);
    e.source = "library";
    return e;
}

}  // namespace

// Refuses bad entries before touching the database, fills in the author and time, then inserts.
// The filled-in `setBy` and `setAt` stay in `entry` even if the insert fails, while the id and
// source are written only after it succeeded.
LibraryStatus ArchiveLibrary::SaveCalibration(CalibrationEntry& entry) {
    if (!IsOpen())
        return LibraryFailure("the archive library " + path_ + " is not open");
    if (const std::string problem = entry.correction.Problem(); !problem.empty())
        return LibraryFailure("the calibration was not recorded: " + problem);
    // The table refuses an empty measurement too, but this gives the user a plain reason.
    if (entry.measurement.empty())
        return LibraryFailure("the calibration was not recorded: it names no measurement");
    if (entry.setBy.empty())
        entry.setBy = LoginName();
    if (entry.setAt == 0)
        entry.setAt = static_cast<std::int64_t>(std::time(nullptr));
    std::int64_t id = 0;
    const int code = Retrying([&] {
        // Prepared inside the lambda, so that each run starts with a fresh statement and fresh
        // bindings.
        SqliteStatement statement;
        int result = db_.Prepare(
            "INSERT INTO calibration (serial, measurement, kind, offset_value, reading_1, "
            "actual_1, reading_2, actual_2, unit, valid_from, note, set_by, set_at) VALUES "
            "(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13) RETURNING id",
            statement);
        if (result == SQLITE_OK)
            result = BindCalibration(statement, entry);
        if (result == SQLITE_OK) {
            result = statement.Step();
            if (result == SQLITE_ROW) {
                id = statement.Int(0);
                // RETURNING hands over the id as a row before the statement has ended. Outside an
                // open transaction SQLite commits when the statement finishes, so this second step
                // is what brings a failed commit to light.
                result = statement.Step();
            }
            result = Finished(result);
        }
        return result;
    });
    if (code != SQLITE_OK)
        return Failure("was not updated");
    entry.id = id;
    entry.source = "library";
    return {};
}

// One statement serves both cases: a NULL parameter 1 makes the serial condition true for every
// row. Corrections set in the same second are ordered by id.
LibraryStatus ArchiveLibrary::Calibrations(std::optional<std::uint32_t> serial, bool withdrawn,
                                           std::vector<CalibrationEntry>& out) {
    out.clear();
    if (!IsOpen())
        return LibraryFailure("the archive library " + path_ + " is not open");
    std::string sql = std::string("SELECT ") + kCalibrationColumns +
                      " FROM calibration WHERE (?1 IS NULL OR serial = ?1)" +
                      (withdrawn ? "" : " AND withdrawn_at IS NULL") + " ORDER BY set_at, id";
    const int code = Retrying([&] {
        // A run that failed halfway may have left rows here; without this a second run would list
        // them twice.
        out.clear();
        SqliteStatement statement;
        int result = db_.Prepare(sql, statement);
        if (result == SQLITE_OK)
            result = serial ? statement.Bind(1, static_cast<std::int64_t>(*serial))
                            : statement.BindNull(1);
        // `result` stays SQLITE_OK while rows arrive, so the loop ends only through the break, at
        // the last row or an error.
        while (result == SQLITE_OK) {
            const int step = statement.Step();
            if (step != SQLITE_ROW) {
                result = Finished(step);
                break;
            }
            out.push_back(ReadCalibration(statement));
        }
        return result;
    });
    if (code != SQLITE_OK) {
        // A failed listing gives no rows rather than some of them.
        out.clear();
        return Failure("cannot be read");
    }
    return {};
}

// Marks the row instead of deleting it. The condition on withdrawn_at means a second withdrawal
// matches nothing, so the first name and time are kept; that case and an unknown id both return
// success with `found` false.
LibraryStatus ArchiveLibrary::WithdrawCalibration(std::int64_t id, const std::string& by,
                                                  bool& found) {
    found = false;
    if (!IsOpen())
        return LibraryFailure("the archive library " + path_ + " is not open");
    // Name and time are taken once, before any attempt, so waiting for a lock does not shift the
    // recorded time.
    const std::string who = by.empty() ? LoginName() : by;
    const auto now = static_cast<std::int64_t>(std::time(nullptr));
    bool changed = false;
    const int code = Retrying([&] {
        SqliteStatement statement;
        int result = db_.Prepare(
            "UPDATE calibration SET withdrawn_by = ?2, withdrawn_at = ?3 "
            "WHERE id = ?1 AND withdrawn_at IS NULL RETURNING id",
            statement);
        if (result == SQLITE_OK)
            result = statement.Bind(1, id);
        if (result == SQLITE_OK)
            result = statement.Bind(2, who);
        if (result == SQLITE_OK)
            result = statement.Bind(3, now);
        if (result == SQLITE_OK) {
            result = statement.Step();
            // RETURNING yields a row only if the UPDATE matched one. That row must be stepped past
            // before the statement is finished.
            changed = result == SQLITE_ROW;
            if (changed)
                result = statement.Step();
            result = Finished(result);
        }
        return result;
    });
    if (code != SQLITE_OK)
        return Failure("was not updated");
    // Passed on only after success, so a failed attempt that had already seen a row still reports
    // false.
    found = changed;
    return {};
}

}  // namespace vs
