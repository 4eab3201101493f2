#include "archive/time_ticks.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <optional>

#include "core/time_zone.h"

namespace vs {

namespace {

constexpr long kMinute = 60;
constexpr long kHour = 3600;
constexpr long kDay = 86400;

enum class Unit { kSecond, kDay, kWeek, kMonth, kYear };

struct Step {
    Unit unit;
    long count;
    double length;  // nominal seconds, to choose the step by
};

// From the shortest to the longest; the first that fits the span within the tick count wins.
constexpr Step kSteps[] = {
    {Unit::kSecond, 1, 1},
    {Unit::kSecond, 2, 2},
    {Unit::kSecond, 5, 5},
    {Unit::kSecond, 10, 10},
    {Unit::kSecond, 15, 15},
    {Unit::kSecond, 30, 30},
    {Unit::kSecond, kMinute, kMinute},
    {Unit::kSecond, 2 * kMinute, 2 * kMinute},
    {Unit::kSecond, 5 * kMinute, 5 * kMinute},
    {Unit::kSecond, 10 * kMinute, 10 * kMinute},
    {Unit::kSecond, 15 * kMinute, 15 * kMinute},
    {Unit::kSecond, 30 * kMinute, 30 * kMinute},
    {Unit::kSecond, kHour, kHour},
    {Unit::kSecond, 2 * kHour, 2 * kHour},
    {Unit::kSecond, 3 * kHour, 3 * kHour},
    {Unit::kSecond, 6 * kHour, 6 * kHour},
    {Unit::kSecond, 12 * kHour, 12 * kHour},
    {Unit::kDay, 1, kDay},
    {Unit::kDay, 2, 2 * kDay},
    {Unit::kWeek, 1, 7 * kDay},
    {Unit::kWeek, 2, 14 * kDay},
    {Unit::kMonth, 1, 30.44 * kDay},
    {Unit::kMonth, 3, 91.3 * kDay},
    {Unit::kMonth, 6, 182.6 * kDay},
    {Unit::kYear, 1, 365.25 * kDay},
    {Unit::kYear, 2, 2 * 365.25 * kDay},
    {Unit::kYear, 5, 5 * 365.25 * kDay},
    {Unit::kYear, 10, 10 * 365.25 * kDay},
    {Unit::kYear, 20, 20 * 365.25 * kDay},
    {Unit::kYear, 50, 50 * 365.25 * kDay},
    {Unit::kYear, 100, 100 * 365.25 * kDay},
    {Unit::kYear, 1000, 1000 * 365.25 * kDay},
};

long long FloorMod(long long value, long long divisor) {
    const long long r = value % divisor;
    return r < 0 ? r + divisor : r;
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar, and back.
long long DaysFromCivil(long long y, int m, int d) {
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The clock of the axis: UTC, or the process's zone with its changes of offset
// (core/time_zone.h).
class Clock {
public:
    explicit Clock(TimeBase base) : base_(base) {}

    bool At(std::time_t t, std::tm& civil) const { return CivilTime(t, base_, civil); }
    long Offset(std::time_t t) const { return base_ == TimeBase::kUtc ? 0 : UtcOffsetAt(t); }

    // The first tick at or after `cursor` of a step that divides the day: an instant whose
    // wall time is a multiple of the step; where the clock skips a multiple, the first
    // instant after the gap.
    std::optional<std::time_t> NextTick(std::time_t cursor, long step) const {
        for (int change = 0; change < 4; ++change) {
            const long offset = Offset(cursor);
            const std::time_t t = cursor + FloorMod(-(cursor + offset), step);
            if (Offset(t) == offset)
                return t;
            // The clock changed before the tick; the change lies within half a day.
            std::optional<ClockChange> found = ClockChangeNear(t);
            if (!found || found->at <= cursor || found->at > t)
                found = ClockChangeNear(cursor);
            if (!found || found->at <= cursor || found->at > t)
                return std::nullopt;
            if (found->after > found->before) {
                const long long skippedFrom = found->at + found->before;
                if (skippedFrom + FloorMod(-skippedFrom, step) < found->at + found->after)
                    return found->at;
            }
            cursor = found->at;
        }
        return std::nullopt;
    }

    // The first instant whose wall time is `wall` (seconds of a day count from 1970, as if in
    // UTC), or the end of the gap that skips it.
    std::optional<std::time_t> InstantOf(long long wall) const {
        const auto time = static_cast<std::time_t>(wall);
        if (base_ == TimeBase::kUtc)
            return time;
        const std::vector<std::time_t> instants = LocalTimeInstants(time);
        if (!instants.empty())
            return instants.front();
        if (const std::optional<ClockChange> change = ClockChangeNear(time))
            return change->at;
        return std::nullopt;
    }

private:
    TimeBase base_;
};

std::string Digits(const char* format, long long a, int b = 0, int c = 0) {
    char text[40];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

std::string DateText(const std::tm& civil) {
    return Digits("%04lld-%02d-%02d", civil.tm_year + 1900LL, civil.tm_mon + 1, civil.tm_mday);
}

// The instants of a step of whole days, weeks, months or years: local midnights of the dates
// that start such a period.
std::vector<std::time_t> CalendarTicks(const Clock& clock, const Step& step, std::time_t from,
                                       std::time_t to) {
    std::vector<std::time_t> ticks;
    std::tm first{};
    std::tm last{};
    if (!clock.At(from, first) || !clock.At(to, last))
        return ticks;
    long long day = DaysFromCivil(first.tm_year + 1900LL, first.tm_mon + 1, first.tm_mday);
    const long long lastDay = DaysFromCivil(last.tm_year + 1900LL, last.tm_mon + 1, last.tm_mday);
    const auto add = [&](long long d) {
        const std::optional<std::time_t> t = clock.InstantOf(d * kDay);
        if (t && *t >= from && *t <= to && (ticks.empty() || *t > ticks.back()))
            ticks.push_back(*t);
    };
    switch (step.unit) {
        case Unit::kDay:
        case Unit::kWeek: {
            // Weeks start on Monday (1970-01-05 was one); steps of two days or weeks count from
            // 1970.
            const long long period = step.unit == Unit::kWeek ? 7 * step.count : step.count;
            const long long phase = step.unit == Unit::kWeek ? 4 : 0;
            for (day -= FloorMod(day - phase, period); day <= lastDay; day += period)
                add(day);
            break;
        }
        case Unit::kMonth:
        case Unit::kYear: {
            const long long months = step.unit == Unit::kYear ? 12 * step.count : step.count;
            long long month = (first.tm_year + 1900LL) * 12 + first.tm_mon;
            month -= FloorMod(month, months);
            for (;; month += months) {
                const long long year = (month - FloorMod(month, 12)) / 12;
                const long long d =
                    DaysFromCivil(year, static_cast<int>(FloorMod(month, 12)) + 1, 1);
                if (d > lastDay)
                    break;
                add(d);
            }
            break;
        }
        case Unit::kSecond:
            break;
    }
    return ticks;
}

}  // namespace

std::vector<TimeTick> TimeTicks(double from, double to, int maxTicks, TimeBase base) {
    std::vector<TimeTick> ticks;
    if (!(to >= from) || !std::isfinite(from) || !std::isfinite(to))
        return ticks;
    maxTicks = std::max(maxTicks, 2);
    const double span = to - from;
    const Step* step = &kSteps[std::size(kSteps) - 1];
    for (const Step& s : kSteps) {
        if (span / s.length + 1 <= maxTicks) {
            step = &s;
            break;
        }
    }

    const Clock clock(base);
    const auto first = static_cast<std::time_t>(std::ceil(from));
    const auto last = static_cast<std::time_t>(std::floor(to));
    std::vector<std::time_t> instants;
    if (step->unit == Unit::kSecond) {
        for (std::time_t cursor = first; cursor <= last;) {
            const std::optional<std::time_t> t = clock.NextTick(cursor, step->count);
            if (!t || *t > last)
                break;
            instants.push_back(*t);
            cursor = *t + 1;
        }
    } else {
        instants = CalendarTicks(clock, *step, first, last);
    }

    std::string lastDate;
    std::string lastZone;
    for (const std::time_t t : instants) {
        std::tm civil{};
        if (!clock.At(t, civil))
            break;
        TimeTick tick;
        tick.at = static_cast<double>(t);
        const std::string date = DateText(civil);
        switch (step->unit) {
            case Unit::kSecond:
                tick.text =
                    step->count < kMinute
                        ? Digits("%02lld:%02d:%02d", civil.tm_hour, civil.tm_min, civil.tm_sec)
                        : Digits("%02lld:%02d", civil.tm_hour, civil.tm_min);
                if (date != lastDate)
                    tick.date = date;
                break;
            case Unit::kDay:
            case Unit::kWeek:
                tick.text = date;
                break;
            case Unit::kMonth:
                tick.text = Digits("%04lld-%02d", civil.tm_year + 1900LL, civil.tm_mon + 1);
                break;
            case Unit::kYear:
                tick.text = Digits("%04lld", civil.tm_year + 1900LL);
                break;
        }
        const std::string zone =
            base == TimeBase::kUtc || civil.tm_zone == nullptr ? "" : civil.tm_zone;
        if (!ticks.empty() && zone != lastZone)
            tick.zone = zone;
        lastDate = date;
        lastZone = zone;
        ticks.push_back(std::move(tick));
    }
    return ticks;
}

}  // namespace vs
