// The time zone the C library's local-time functions work in. The logger's clock counts
// seconds from 1980-01-01 00:00 local standard time of the zone it was launched in, so an
// archive is read in that zone: its instants (mktime) and its wall-clock times (localtime)
// both depend on it. The zone is the process's TZ setting.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vs {

// TZ set to `zone` for the object's lifetime, the previous setting (or none) restored
// afterwards. `zone` is anything TZ takes: an IANA name such as "Europe/Berlin" or a POSIX
// rule such as "CET-1CEST,M3.5.0,M10.5.0/3". The setting is process-wide: no other thread
// may convert local times meanwhile.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const std::string& zone);
    ~ScopedTimeZone();
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    bool hadValue_ = false;
    std::string previous_;
};

// True when `name` is a zone of the system's time-zone database (TZDIR, else
// /usr/share/zoneinfo). The C library takes an unknown name for UTC without a word, so a
// name from a user is checked here first.
bool IsKnownTimeZone(std::string_view name);

// The words for a zone name that IsKnownTimeZone refuses, the same wherever a zone is named
// (an option, the TZ variable): "unknown time zone 'Europe/Berln' (a name of ...)".
std::string UnknownTimeZoneText(std::string_view name);

// "TZ: unknown time zone 'X' (...); times are read as UTC" when the process's TZ variable
// names no zone; empty when it is unset or empty (UTC), a name of the database, a zone
// file's absolute path, or a POSIX rule such as "CET-1CEST,M3.5.0,M10.5.0/3". The C library
// silently reads any other value as UTC, so every program says it once at its start.
std::string TimeZoneVariableProblem();

// The zone's name for messages: TZ as set, else the database name that /etc/localtime
// links to, else "the local time zone".
std::string CurrentTimeZoneName();

// Seconds east of UTC in force at `instant` (0 when the C library cannot convert it).
long UtcOffsetAt(std::time_t instant);

// The zone's standard offset around `instant`, in the usual sense: the smaller of the offsets
// in force half a year before, at and half a year after it. The daylight-saving flag is not
// asked, because some zones' data mark it the other way round (Irish winter time is recorded
// as a daylight-saving time one hour behind a summer "standard" time).
long StandardOffsetAround(std::time_t instant);

// The instants at which the zone's clocks showed the wall-clock time `wall` (the fields of a
// local time counted like calendar time, as timegm counts them), in increasing order: none
// in the gap where the clocks went forward, two in the hour they went back over, else one.
std::vector<std::time_t> LocalTimeInstants(std::time_t wall);

// A change of the zone's offset: at the instant `at`, from `before` to `after` seconds
// east of UTC.
struct ClockChange {
    std::time_t at = 0;
    long before = 0;
    long after = 0;
};

// The change of offset within a day of `instant`, if there is one.
std::optional<ClockChange> ClockChangeNear(std::time_t instant);

}  // namespace vs
