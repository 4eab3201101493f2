// The time zone the C library's local-time functions work in. The logger's clock counts
// seconds from 1980-01-01 00:00 local standard time of the zone it was launched in, so an
// archive is read in that zone: its instants (mktime) and its wall-clock times (localtime)
// both depend on it. The zone is the process's TZ setting.
#pragma once

#include <string>
#include <string_view>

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

}  // namespace vs
