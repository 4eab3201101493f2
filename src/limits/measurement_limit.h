// A measurement's limits as a person gives them: "2..8" (from 2 to 8), "..70" (at most 70),
// "-5.." (at least -5). Both ends belong to the range: a value exactly on a limit is within.
// Values are compared as they are shown ("%g"), so a reading shown as 8 is within 2..8 even
// where its single-precision value lies a hair above 8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vs {

struct MeasurementLimit {
    std::optional<double> low;   // values below it are too low
    std::optional<double> high;  // values above it are too high

    bool Above(float value) const;
    bool Below(float value) const;
};

struct LimitRange {
    std::optional<MeasurementLimit> limit;
    std::string problem;  // when there is none: why, quoting the text
};

LimitRange ReadLimitRange(std::string_view text);

// "2..8", "..70", "-5..": the form ReadLimitRange reads.
std::string LimitRangeText(const MeasurementLimit& limit);

// "2 to 8 °C", "at most 70 %", "at least -5 °C".
std::string LimitWords(const MeasurementLimit& limit, std::string_view unit);

}  // namespace vs
