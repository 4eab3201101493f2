#include "archive/time_argument.h"

#include <cctype>
#include <ctime>
#include <string>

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

}  // namespace

std::optional<double> ParseTimeArgument(std::string_view text) {
    std::size_t at = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    double fraction = 0;
    if (!Number(text, at, 4, year) || !Expect(text, at, '-') || !Number(text, at, 2, month) ||
        !Expect(text, at, '-') || !Number(text, at, 2, day))
        return std::nullopt;
    if (Expect(text, at, 'T') || Expect(text, at, ' ')) {
        if (!Number(text, at, 2, hour) || !Expect(text, at, ':') || !Number(text, at, 2, minute))
            return std::nullopt;
        if (Expect(text, at, ':')) {
            if (!Number(text, at, 2, second))
                return std::nullopt;
            if (Expect(text, at, '.')) {
                double scale = 0.1;
                const std::size_t digits = at;
                while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
                    fraction += (text[at] - '0') * scale;
                    scale /= 10;
                    ++at;
                }
                if (at == digits)
                    return std::nullopt;
            }
        }
    }
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;

    std::optional<long> offset;  // seconds east of UTC, when the text gives one
    if (Expect(text, at, 'Z')) {
        offset = 0;
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        const long sign = text[at++] == '-' ? -1 : 1;
        int hours = 0, minutes = 0;
        if (!Number(text, at, 2, hours))
            return std::nullopt;
        Expect(text, at, ':');
        if (at < text.size() && !Number(text, at, 2, minutes))
            return std::nullopt;
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        offset = sign * (hours * 3600L + minutes * 60L);
    }
    if (at != text.size())
        return std::nullopt;

    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    std::time_t time = 0;
    if (offset) {
        time = ::timegm(&fields) - *offset;
    } else {
        fields.tm_isdst = -1;  // whichever is in force on that day
        time = std::mktime(&fields);
    }
    if (fields.tm_mday != day || fields.tm_mon != month - 1)
        return std::nullopt;  // 31 April and the like, which mktime moves on
    return static_cast<double>(time) + fraction;
}

}  // namespace vs
