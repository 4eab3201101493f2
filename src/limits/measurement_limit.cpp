/*
 * Reads limits from text, tests values against them and writes them out again. ReadLimitRange
 * splits the text at the dots and has ReadEnd parse each side that is not blank, returning either
 * a limit or a problem to show the user. Above and Below treat a missing end as no bound on that
 * side.
 */
#include "limits/measurement_limit.h"

#include <charconv>
#include <cmath>

#include "archive/value_text.h"

namespace vs {

namespace {

std::optional<double> ReadEnd(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    // std::from_chars does not accept a leading plus sign, so "+8" would fail without this.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up, so "8x" is refused; the finite check is there because
    // from_chars also reads "inf" and "nan".
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(value))
        return std::nullopt;
    return value;
}

}  // namespace

// A value beyond the limit in single precision may still be shown as the limit itself; only
// those few pay for the text.
bool MeasurementLimit::Above(float value) const {
    // With a high limit of 8, the next float up, about 8.000001, passes the first comparison but
    // is shown as 8, so it is not above. A NaN fails the first comparison and is neither above nor
    // below.
    return high && value > static_cast<float>(*high) && ShownValue(value) > *high;
}

bool MeasurementLimit::Below(float value) const {
    return low && value < static_cast<float>(*low) && ShownValue(value) < *low;
}

LimitRange ReadLimitRange(std::string_view text) {
    const std::string quoted = "\"" + std::string(text) + "\"";
    // The first pair of dots splits the text, so "-1...5" reads as -1 to .5.
    const std::size_t dots = text.find("..");
    if (dots == std::string_view::npos)
        return {std::nullopt,
                "not a range of limits: " + quoted + " (use LOW..HIGH, ..HIGH or LOW..)"};
    const std::string_view lowText = text.substr(0, dots);
    const std::string_view highText = text.substr(dots + 2);
    MeasurementLimit limit;
    // Tells an end left out, which is allowed, from one that is present but unreadable, which is
    // reported.
    const auto blank = [](std::string_view part) {
        return part.find_first_not_of(' ') == std::string_view::npos;
    };
    if (!blank(lowText)) {
        limit.low = ReadEnd(lowText);
        if (!limit.low)
            return {std::nullopt, "the low limit in " + quoted + " is not a number"};
    }
    if (!blank(highText)) {
        limit.high = ReadEnd(highText);
        if (!limit.high)
            return {std::nullopt, "the high limit in " + quoted + " is not a number"};
    }
    if (!limit.low && !limit.high)
        return {std::nullopt, "the range " + quoted + " has neither a low nor a high limit"};
    // Equal ends pass: "5..5" admits only values shown as 5.
    if (limit.low && limit.high && *limit.low > *limit.high)
        return {std::nullopt, "the low limit in " + quoted + " is above the high limit"};
    return {limit, {}};
}

std::string LimitRangeText(const MeasurementLimit& limit) {
    return (limit.low ? FormatValue(*limit.low) : "") + ".." +
           (limit.high ? FormatValue(*limit.high) : "");
}

std::string LimitWords(const MeasurementLimit& limit, std::string_view unit) {
    const std::string suffix = unit.empty() ? "" : " " + std::string(unit);
    if (limit.low && limit.high)
        return FormatValue(*limit.low) + " to " + FormatValue(*limit.high) + suffix;
    if (limit.high)
        return "at most " + FormatValue(*limit.high) + suffix;
    if (limit.low)
        return "at least " + FormatValue(*limit.low) + suffix;
    return "none";
}

}  // namespace vs
