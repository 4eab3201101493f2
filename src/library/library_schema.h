// The library's tables, and the steps that bring a library file of any earlier version up to
// the current one. A file's version is SQLite's user_version; its application_id marks it as
// an archive library, so that another program's database is never taken for one.
#pragma once

#include <string>

#include "library/library_status.h"
#include "library/sqlite_connection.h"

namespace vs {

inline constexpr int kLibraryApplicationId = 0x56534C42;

// The version this program writes.
int LatestSchemaVersion();

// Applies every step above the file's version, all in one transaction, so that a second
// process opening the same new file at the same time finds it either untouched or complete.
// A file of a later version than this program knows is refused, and so is a database that
// belongs to something else. `path` is for the words; `busy` tells a failure because another
// connection held the lock for too long, which may pass if tried again.
LibraryStatus MigrateSchema(SqliteConnection& db, const std::string& path, int& version,
                            bool& busy);

}  // namespace vs
