/*
 * Works with the process's TZ setting: switches it for a scope, checks and names it, and derives
 * offsets from the C library's local-time conversion. A TZ value is accepted as a database name,
 * as the absolute path of a zone file, or as a rule that a small parser can read to its end. The
 * offset functions at the end all build on one query, the offset at an instant, so their answers
 * follow whatever zone is in force when they are called. A zone scope must therefore be alive
 * around those calls if another zone is meant.
 */
#include "core/time_zone.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace vs {

namespace {

constexpr std::time_t kDay = 86400;
// 182 days either way lands in the opposite season, so a zone with summer time shows both its
// offsets.
constexpr std::time_t kHalfYear = 182 * kDay;

// Every compiled zone file starts with this magic.
bool IsZoneFile(const std::string& path) {
    // A missing file, or one shorter than four bytes, fails the read and counts as no zone file.
    std::ifstream file(path, std::ios::binary);
    char magic[4] = {};
    return file.read(magic, sizeof magic) && std::string_view(magic, 4) == "TZif";
}

// The POSIX form of TZ: std offset [dst [offset] [,start[/time],end[/time]]], for example
// "CET-1CEST,M3.5.0,M10.5.0/3" or "<+0530>-5:30".
class PosixRule {
public:
    // Keeps a view, not a copy: the text must outlive the parser.
    explicit PosixRule(std::string_view text) : text_(text) {}

    // Consumes the text from left to right and never rewinds, so an object serves for one call.
    // "CET-1CEST,M3.5.0,M10.5.0/3" is taken as CET, -1, CEST, then a date, then a date with the
    // hour 3, and must end there.
    bool Valid() {
        if (!Name() || !Time(24))
            return false;
        if (AtEnd())
            return true;
        if (!Name())
            return false;
        // The summer offset may be left out: a comma straight after the name goes on to the dates.
        if (!AtEnd() && Peek() != ',' && !Time(24))
            return false;
        if (AtEnd())
            return true;
        // Both dates are required once a rule is begun. Their times may run to 167 hours, where
        // offsets stop at 24.
        return Skip(',') && Date() && (!Skip('/') || Time(167)) && Skip(',') && Date() &&
               (!Skip('/') || Time(167)) && AtEnd();
    }

private:
    bool AtEnd() const { return at_ == text_.size(); }
    // Gives a null character at the end, which no test for a digit, letter or sign matches, so the
    // scanning loops stop there.
    char Peek() const { return AtEnd() ? '\0' : text_[at_]; }
    bool Skip(char c) {
        if (Peek() != c)
            return false;
        ++at_;
        return true;
    }
    bool Digit() const { return std::isdigit(static_cast<unsigned char>(Peek())) != 0; }

    // Three letters or more, or any three or more of letters, digits, + and - in <>.
    bool Name() {
        const std::size_t start = at_;
        if (Skip('<')) {
            while (!AtEnd() && (std::isalnum(static_cast<unsigned char>(Peek())) || Peek() == '+' ||
                                Peek() == '-'))
                ++at_;
            // The bracket itself is taken off the count: "<+05>" has three characters inside and
            // passes.
            return at_ - start - 1 >= 3 && Skip('>');
        }
        while (std::isalpha(static_cast<unsigned char>(Peek())))
            ++at_;
        return at_ - start >= 3;
    }

    bool Number(int most, int& value) {
        if (!Digit())
            return false;
        value = 0;
        while (Digit()) {
            value = value * 10 + (Peek() - '0');
            // Checked after each digit, so a long run of digits is refused before the value can
            // overflow.
            if (value > most)
                return false;
            ++at_;
        }
        return true;
    }

    // [+-]hh[:mm[:ss]]
    bool Time(int mostHours) {
        // At most one sign is taken, as the minus is tried when there was no plus.
        if (!Skip('+'))
            Skip('-');
        int part = 0;
        if (!Number(mostHours, part))
            return false;
        for (int k = 0; k < 2 && Skip(':'); ++k) {
            if (!Number(59, part))
                return false;
        }
        return true;
    }

    // Jn, n or Mm.w.d
    bool Date() {
        int part = 0;
        if (Skip('J'))
            return Number(365, part) && part >= 1;
        // M10.5.0 is month 10, week 5, day 0; month and week start at 1, the day at 0.
        if (Skip('M'))
            return Number(12, part) && part >= 1 && Skip('.') && Number(5, part) && part >= 1 &&
                   Skip('.') && Number(6, part);
        return Number(365, part);
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

}  // namespace

ScopedTimeZone::ScopedTimeZone(const std::string& zone) {
    // The old value is copied before setenv, which may invalidate the pointer from getenv. The
    // flag keeps a TZ that was set but empty apart from one that was unset.
    if (const char* old = std::getenv("TZ")) {
        hadValue_ = true;
        previous_ = old;
    }
    ::setenv("TZ", zone.c_str(), 1);
    ::tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
    if (hadValue_) {
        ::setenv("TZ", previous_.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
}

bool IsKnownTimeZone(std::string_view name) {
    // A relative path inside the database: no way out of it, no hidden or empty parts.
    if (name.empty() || name.front() == '/' || name.back() == '/')
        return false;
    // Checks each part between slashes: "Europe/Berlin" gives 0 to 6, then 7 to 13, and start 14
    // ends the loop. Refusing a leading dot also rules out "..".
    for (std::size_t start = 0; start <= name.size();) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        const std::string_view part = name.substr(start, end - start);
        if (part.empty() || part.front() == '.')
            return false;
        start = end + 1;
    }
    const char* folder = std::getenv("TZDIR");
    return IsZoneFile(
        std::string(folder != nullptr && *folder != '\0' ? folder : "/usr/share/zoneinfo") + "/" +
        std::string(name));
}

std::string UnknownTimeZoneText(std::string_view name) {
    // The name comes from a user or the environment; its controls are not sent to a terminal.
    std::string shown(name);
    std::replace_if(
        shown.begin(), shown.end(),
        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == '\x7F'; }, '?');
    return "unknown time zone '" + shown +
           "' (a name of the time-zone database, such as Europe/Berlin)";
}

std::string TimeZoneVariableProblem() {
    const char* value = std::getenv("TZ");
    if (value == nullptr || *value == '\0')
        return {};
    std::string_view zone = value;
    // A leading colon is allowed before a name or path, and is dropped for the checks but kept in
    // the message.
    if (zone.front() == ':')
        zone.remove_prefix(1);
    if (zone.empty() || IsKnownTimeZone(zone) ||
        (zone.front() == '/' && IsZoneFile(std::string(zone))) || PosixRule(zone).Valid())
        return {};
    return "TZ: " + UnknownTimeZoneText(value) + "; times are read as UTC";
}

std::string CurrentTimeZoneName() {
    if (const char* value = std::getenv("TZ")) {
        const std::string_view zone = *value == ':' ? value + 1 : value;
        return zone.empty() ? "UTC" : std::string(zone);
    }
    std::error_code error;
    const std::string target = std::filesystem::read_symlink("/etc/localtime", error).string();
    const std::size_t at = target.find("zoneinfo/");
    // A link to /usr/share/zoneinfo/Europe/Berlin gives "Europe/Berlin"; 9 is the length of
    // "zoneinfo/".
    if (!error && at != std::string::npos)
        return target.substr(at + 9);
    return "the local time zone";
}

long UtcOffsetAt(std::time_t instant) {
    std::tm local{};
    return ::localtime_r(&instant, &local) != nullptr ? local.tm_gmtoff : 0;
}

long StandardOffsetAround(std::time_t instant) {
    return std::min(
        {UtcOffsetAt(instant - kHalfYear), UtcOffsetAt(instant), UtcOffsetAt(instant + kHalfYear)});
}

// Offsets reach at most a day either way, and zones change them at most a few times a year:
// the offsets in force over two days either side of the wall-clock time are every offset
// the clocks can have shown it with.
std::vector<std::time_t> LocalTimeInstants(std::time_t wall) {
    std::vector<long> offsets;
    // The wall time is used here as if it were UTC, which is off by the offset itself; the two-day
    // margin absorbs that.
    for (std::time_t day = -2; day <= 2; ++day) {
        const long offset = UtcOffsetAt(wall + day * kDay);
        if (std::find(offsets.begin(), offsets.end(), offset) == offsets.end())
            offsets.push_back(offset);
    }
    std::vector<std::time_t> instants;
    for (const long offset : offsets) {
        const std::time_t instant = wall - offset;
        // A candidate counts only if its own offset leads back to it. In Berlin, 02:30 in the
        // autumn hour shown twice passes with both 7200 and 3600; 02:30 in the spring gap passes
        // with neither.
        if (UtcOffsetAt(instant) == offset &&
            std::find(instants.begin(), instants.end(), instant) == instants.end())
            instants.push_back(instant);
    }
    std::sort(instants.begin(), instants.end());
    return instants;
}

std::optional<ClockChange> ClockChangeNear(std::time_t instant) {
    std::time_t low = instant - kDay;
    std::time_t high = instant + kDay;
    // Just the two ends of the span are compared, and equal offsets there mean no change is
    // reported.
    const long before = UtcOffsetAt(low);
    const long after = UtcOffsetAt(high);
    if (before == after)
        return std::nullopt;
    // The first second of the new offset.
    while (high - low > 1) {
        // Halves the span while low keeps the old offset and high has left it; two days shrink to
        // one second in about 18 steps.
        const std::time_t middle = low + (high - low) / 2;
        (UtcOffsetAt(middle) == before ? low : high) = middle;
    }
    return ClockChange{high, before, after};
}

}  // namespace vs
