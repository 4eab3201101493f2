#include "archive/value_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace vs {

namespace {

// "%g" writes the value in fixed notation when the exponent X of the value rounded to six
// digits lies in -4..5; the digits are then v × 10^(5 - X) rounded to an integer. For a float
// and a power of ten up to 10^10 that product is exact in a double (24 bits of mantissa times
// 5^10, 24 bits), so the decade of the value is found exactly and rounding the product half
// to even rounds the exact value, as printf does.
bool FixedNotationDigits(double magnitude, std::uint32_t& digits, int& exponent) {
    static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10};
    if (!(magnitude >= 1e-5 && magnitude < 1e6))
        return false;
    // The decade: 10^exponent <= magnitude < 10^(exponent + 1), that is six digits before
    // the point of the scaled value.
    exponent = 5;
    double scaled = magnitude;
    while (exponent > -5 && (scaled = magnitude * kPowers[5 - exponent]) < 1e5)
        --exponent;
    if (scaled < 1e5)
        return false;
    auto whole = static_cast<std::uint64_t>(scaled);
    const double fraction = scaled - static_cast<double>(whole);
    if (fraction > 0.5 || (fraction == 0.5 && (whole & 1u) != 0))
        ++whole;
    if (whole == 1000000) {  // 999999.5 and up round into the next decade
        whole = 100000;
        ++exponent;
    }
    if (exponent < -4 || exponent > 5)
        return false;
    digits = static_cast<std::uint32_t>(whole);
    return true;
}

}  // namespace

// An export formats hundreds of thousands of values; printf, or to_chars with a precision,
// would take most of its time. The fixed notation that nearly every reading gets is written
// here, the rest by to_chars (which formats as printf does).
void AppendValueText(float value, std::string& out) {
    const double magnitude = std::fabs(static_cast<double>(value));
    if (magnitude == 0.0) {
        out += std::signbit(value) ? "-0" : "0";
        return;
    }
    std::uint32_t digits = 0;
    int exponent = 0;
    if (!FixedNotationDigits(magnitude, digits, exponent)) {
        char buffer[32];
        const auto end =
            std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6).ptr;
        out.append(buffer, end);
        return;
    }
    char six[6];
    for (int d = 5; d >= 0; --d, digits /= 10)
        six[d] = static_cast<char>('0' + digits % 10);
    const int integerDigits = exponent + 1;  // 0 or less: the value is below 1
    int last = 5;                            // trailing zeros of a fraction are not written
    while (last > 0 && last >= integerDigits && six[last] == '0')
        --last;

    char text[24];
    char* end = text;
    if (value < 0)
        *end++ = '-';
    if (integerDigits <= 0) {
        *end++ = '0';
        *end++ = '.';
        for (int z = 0; z < -integerDigits; ++z)
            *end++ = '0';
    }
    for (int d = 0; d <= last; ++d) {
        if (d == integerDigits && d > 0)
            *end++ = '.';
        *end++ = six[d];
    }
    out.append(text, end);
}

std::string FormatValue(double value) {
    std::string text;
    AppendValueText(static_cast<float>(value), text);
    return text;
}

double ShownValue(double value) {
    if (!std::isfinite(value))
        return value;
    const std::string text = FormatValue(value);
    double shown = 0;
    std::from_chars(text.data(), text.data() + text.size(), shown);
    return shown;
}

void ValueTextCache::Append(float value, std::string& out) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    Entry& entry = entries_[(bits * 2654435761u) >> 23];
    if (entry.length != 0 && entry.bits == bits) {
        out.append(entry.text, entry.length);
        return;
    }
    const std::size_t start = out.size();
    AppendValueText(value, out);
    const std::size_t length = out.size() - start;
    if (length <= sizeof entry.text) {
        entry.bits = bits;
        entry.length = static_cast<std::uint8_t>(length);
        std::memcpy(entry.text, out.data() + start, length);
    }
}

}  // namespace vs
