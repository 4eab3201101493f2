/*
 * Turns typed durations into a count of half-seconds and back, so that both directions work in
 * whole numbers and share one table of units. The parser walks the text once, a number and then
 * its unit, and adds each part to a total; the formatter divides the same units out again. Seconds
 * given as a double are rounded to half-seconds first and then take the formatter's path.
 */
#include "archive/duration_text.h"

#include <cctype>
#include <cmath>

namespace vs {

namespace {

struct DurationUnit {
    char letter;
    std::uint64_t halfSeconds;
};
// The order matters: the parser only moves forward through the table, and the formatter takes the
// largest unit first and stops at 's', which must stay last.
constexpr DurationUnit kUnits[] = {{'d', 2 * 86400}, {'h', 2 * 3600}, {'m', 2 * 60}, {'s', 2}};
// Far beyond anything the header holds; keeps the arithmetic clear of overflow.
constexpr std::uint64_t kLargestNumber = 1'000'000'000;

// Leaves `at` behind the last digit; no digit at all is a failure, so "h" or "1." is refused.
bool ReadNumber(const std::string& text, std::size_t& at, std::uint64_t& value) {
    const std::size_t start = at;
    value = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
        value = value * 10 + static_cast<std::uint64_t>(text[at] - '0');
        if (value > kLargestNumber)
            return false;
        ++at;
    }
    return at > start;
}

}  // namespace

std::optional<std::uint64_t> ParseDuration(const std::string& text) {
    std::uint64_t total = 0;
    std::size_t at = 0;
    std::size_t nextUnit = 0;  // units come largest first, each once
    bool any = false;
    while (at < text.size()) {
        // Spaces may stand between parts, but "1 h" fails: its number counts as bare while text
        // still follows.
        if (text[at] == ' ') {
            ++at;
            continue;
        }
        std::uint64_t whole = 0;
        if (!ReadNumber(text, at, whole))
            return std::nullopt;
        bool half = false;
        if (at < text.size() && text[at] == '.') {
            ++at;
            std::uint64_t fraction = 0;
            const std::size_t digitsAt = at;
            if (!ReadNumber(text, at, fraction))
                return std::nullopt;
            // .5, .50, .500 are half a second; .0 nothing; anything else is not a half-second.
            const std::string digits = text.substr(digitsAt, at - digitsAt);
            // Looking for the last digit that is not 0 ignores trailing zeros: "50" gives 0 and
            // begins with '5', while "05" gives 1 and is refused.
            const std::size_t significant = digits.find_last_not_of('0');
            if (significant == std::string::npos) {
                half = false;
            } else if (significant == 0 && digits[0] == '5') {
                half = true;
            } else {
                return std::nullopt;
            }
        }
        std::uint64_t unit = 2;
        bool fractionAllowed = true;
        if (at < text.size() && std::isalpha(static_cast<unsigned char>(text[at]))) {
            const char letter =
                static_cast<char>(std::tolower(static_cast<unsigned char>(text[at])));
            // The search starts behind the last unit used, so "1h1h" and "1m1h" find no match.
            std::size_t k = nextUnit;
            while (k < std::size(kUnits) && kUnits[k].letter != letter)
                ++k;
            if (k == std::size(kUnits))
                return std::nullopt;
            unit = kUnits[k].halfSeconds;
            fractionAllowed = kUnits[k].letter == 's';
            nextUnit = k + 1;
            ++at;
        } else {
            // A bare number is seconds and ends the text.
            if (at != text.size() || any)
                return std::nullopt;
            nextUnit = std::size(kUnits);
        }
        if (half && !fractionAllowed)
            return std::nullopt;
        // "1h30m" adds 1 * 7200 and 30 * 120, which is 10800; "1.5s" adds 1 * 2 + 1, which is 3.
        total += whole * unit + (half ? 1 : 0);
        any = true;
    }
    if (!any)
        return std::nullopt;
    return total;
}

std::string FormatDuration(std::uint64_t halfSeconds) {
    std::string text;
    std::uint64_t left = halfSeconds;
    for (const DurationUnit& unit : kUnits) {
        if (unit.letter == 's')
            break;
        if (left >= unit.halfSeconds) {
            if (!text.empty())
                text += ' ';
            text += std::to_string(left / unit.halfSeconds) + unit.letter;
            left %= unit.halfSeconds;
        }
    }
    // Zero comes here with an empty text and gives "0s"; 7200 has nothing left after "1h" and gets
    // no seconds.
    if (left != 0 || text.empty()) {
        if (!text.empty())
            text += ' ';
        text += std::to_string(left / 2) + (left % 2 ? ".5" : "") + "s";
    }
    return text;
}

std::string FormatSeconds(double seconds) {
    // Written as a negation so that NaN, which fails every comparison, also ends up as "0s".
    if (!(seconds > 0))
        return FormatDuration(0);
    return FormatDuration(static_cast<std::uint64_t>(std::llround(seconds * 2)));
}

}  // namespace vs
