/*
 * Parses a typed date or time from left to right with a shared position that the small readers
 * advance, then turns the wall-clock fields into an instant. A given offset is subtracted
 * directly; otherwise the process's zone is asked which instants show that wall time, and only a
 * single answer is accepted. A range reads its two ends this way and then checks their order.
 */
#include "archive/time_argument.h"

#include <cctype>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "core/time_zone.h"

namespace vs {

namespace {

// Reads exactly `digits` decimal digits at `at`.
bool Number(std::string_view text, std::size_t& at, int digits, int& value) {
    if (at + digits > text.size())
        return false;
    value = 0;
    for (int k = 0; k < digits; ++k) {
        const char c = text[at + k];
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
        value = value * 10 + (c - '0');
    }
    // The position moves only on success; a failed read leaves it where it was.
    at += digits;
    return true;
}

bool Expect(std::string_view text, std::size_t& at, char c) {
    if (at < text.size() && text[at] == c) {
        ++at;
        return true;
    }
    return false;
}

// "+02:00", "-03:30".
std::string OffsetText(long offset) {
    // The sign is taken off first so that hours and minutes divide as positive numbers: -12600
    // gives 3 and 30, written "-03:30".
    const long magnitude = offset < 0 ? -offset : offset;
    // Room for any long, so that no offset can be cut short.
    char text[48];
    std::snprintf(text, sizeof text, "%c%02ld:%02ld", offset < 0 ? '-' : '+', magnitude / 3600,
                  magnitude / 60 % 60);
    return text;
}

// "02:00": the wall-clock time of `instant` at `offset`.
std::string ClockText(std::time_t instant, long offset) {
    // Shifting the instant and reading it as UTC gives the clock at exactly this offset, whatever
    // the zone's rules say at that moment. Both sides of a clock change can thus be shown for the
    // same instant.
    const std::time_t wall = instant + offset;
    std::tm fields{};
    ::gmtime_r(&wall, &fields);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", fields.tm_hour, fields.tm_min);
    return text;
}

// Why a local time that maps to no instant, or to two, cannot be taken.
std::string LocalTimeProblem(std::string_view text, std::time_t wall,
                             const std::vector<std::time_t>& instants) {
    const std::string quoted(text);
    const std::string zone = CurrentTimeZoneName();
    // A skipped time has no instant to search from, so the wall time read as UTC serves as a point
    // near the change.
    const std::optional<ClockChange> change =
        ClockChangeNear(instants.empty() ? wall : instants.front());
    std::string jump;
    if (change) {
        jump = " from " + ClockText(change->at, change->before) + " to " +
               ClockText(change->at, change->after);
    }
    if (instants.empty())
        return quoted + " does not exist in " + zone + ": the clocks went forward" + jump;
    return quoted + " happened twice in " + zone + " (the clocks went back" + jump +
           "): add its offset, " + OffsetText(UtcOffsetAt(instants.front())) +
           " for the first or " + OffsetText(UtcOffsetAt(instants.back())) + " for the second";
}

}  // namespace

TimeArgument ReadTimeArgument(std::string_view text) {
    TimeArgument argument;
    // Set in advance so that each early return below carries it; success clears it, and a skipped
    // or repeated local time replaces it.
    argument.problem = std::string(text) +
                       " is not a time such as 2027-01-05, 2027-01-05T08:00[:30] or "
                       "2027-01-05T08:00+01:00";
    std::size_t at = 0;
    // Fields the text leaves out stay 0, which makes a date alone its midnight.
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    double fraction = 0;
    if (!Number(text, at, 4, year) || !Expect(text, at, '-') || !Number(text, at, 2, month) ||
        !Expect(text, at, '-') || !Number(text, at, 2, day))
        return argument;
    if (Expect(text, at, 'T') || Expect(text, at, ' ')) {
        if (!Number(text, at, 2, hour) || !Expect(text, at, ':') || !Number(text, at, 2, minute))
            return argument;
        if (Expect(text, at, ':')) {
            if (!Number(text, at, 2, second))
                return argument;
            if (Expect(text, at, '.')) {
                // Each digit weighs a tenth of the one before: ".25" adds 0.2 and 0.05.
                double scale = 0.1;
                const std::size_t digits = at;
                while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
                    fraction += (text[at] - '0') * scale;
                    scale /= 10;
                    ++at;
                }
                // A point must be followed by at least one digit.
                if (at == digits)
                    return argument;
            }
        }
    }
    // Second 60 is let through for leap seconds; timegm carries 08:00:60 over to 08:01:00.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return argument;

    std::optional<long> offset;  // seconds east of UTC, when the text gives one
    if (Expect(text, at, 'Z')) {
        offset = 0;
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        const long sign = text[at++] == '-' ? -1 : 1;
        int hours = 0, minutes = 0;
        if (!Number(text, at, 2, hours))
            return argument;
        // The result is ignored because the colon is optional: "+0200" reads like "+02:00", and
        // "+02" alone means whole hours.
        Expect(text, at, ':');
        if (at < text.size() && !Number(text, at, 2, minutes))
            return argument;
        if (hours > 23 || minutes > 59)
            return argument;
        offset = sign * (hours * 3600L + minutes * 60L);
    }
    // Anything left over after a complete time makes the whole text invalid.
    if (at != text.size())
        return argument;

    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    // Counted like calendar time; timegm moves 31 April and the like on to another day.
    const std::time_t wall = ::timegm(&fields);
    // 31 April comes back from timegm as 1 May, so a changed day or month shows that the date
    // doesn't exist.
    if (fields.tm_mday != day || fields.tm_mon != month - 1)
        return argument;
    std::time_t time = 0;
    if (offset) {
        // East of UTC the clock is ahead, so the offset is subtracted: 08:00+01:00 is 07:00 UTC.
        time = wall - *offset;
    } else {
        const std::vector<std::time_t> instants = LocalTimeInstants(wall);
        // None means the clocks skipped this time, more than one that they showed it again.
        if (instants.size() != 1) {
            argument.problem = LocalTimeProblem(text, wall, instants);
            return argument;
        }
        time = instants.front();
    }
    // The fraction is added last, since the calendar functions count whole seconds.
    argument.seconds = static_cast<double>(time) + fraction;
    argument.problem.clear();
    return argument;
}

TimeRange ReadTimeRange(std::string_view from, std::string_view to, std::string_view fromName,
                        std::string_view toName) {
    TimeRange range;
    const auto end = [&](std::string_view text, std::string_view name,
                         std::optional<double>& seconds) {
        // Once the first end has failed, the second isn't read, so its problem can't overwrite the
        // first.
        if (text.empty() || !range.problem.empty())
            return;
        TimeArgument argument = ReadTimeArgument(text);
        if (argument.seconds) {
            seconds = argument.seconds;
        } else {
            range.problem = std::string(name) + ": " + argument.problem;
        }
    };
    end(from, fromName, range.from);
    end(to, toName, range.to);
    // Compared as instants, so ends with different offsets are ordered correctly; an open end
    // skips the check.
    if (range.from && range.to && *range.from > *range.to) {
        range.problem = std::string(fromName) + " " + std::string(from) + " is after " +
                        std::string(toName) + " " + std::string(to);
    }
    return range;
}

}  // namespace vs
