/*
 * Reads a line settings text into rate, parity, data bits and stop bits, and looks up the
 * ready-made text for a protocol rate. The two directions fit together: the text found for 57600
 * carries the short rate 57, which the parser turns back into 57600. Parsing works on a copy of
 * the caller's settings and assigns it back only once the whole text has been understood, so a
 * refused text changes nothing. Nothing is kept between calls, and the tables are constants.
 */
#include "link/line_settings.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace vs {

namespace {

// Rates a settings text may name; the serial ports can run all of them.
constexpr std::array<std::uint32_t, 13> kLineRates{110,  150,   300,   600,   1200,   2400,  4800,
                                                   9600, 19200, 38400, 57600, 115200, 230400};

// The two-digit forms of the mode texts.
constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, 11> kShortRates{{
    {11, 110},
    {15, 150},
    {30, 300},
    {60, 600},
    {12, 1200},
    {24, 2400},
    {48, 4800},
    {96, 9600},
    {19, 19200},
    {38, 38400},
    {57, 57600},
}};

// The rates the logger protocol switches between, each with the text that sets it.
constexpr std::array<std::pair<std::uint32_t, std::string_view>, 7> kSpeedTexts{{
    {1200, "COM?:12,n,8,1"},
    {2400, "COM?:24,n,8,1"},
    {4800, "COM?:48,n,8,1"},
    {9600, "COM?:96,n,8,1"},
    {19200, "COM?:19,n,8,1"},
    {38400, "COM?:38,n,8,1"},
    {57600, "COM?:57,n,8,1"},
}};

constexpr std::string_view kDefaultSettings = "COM?:9600,N,8,1";
constexpr std::uint32_t kLoggerStartRate = 1200;

std::string_view Trim(std::string_view field) {
    // The cast matters because std::isspace is undefined for negative values, which a plain char
    // above 0x7F can have.
    while (!field.empty() && std::isspace(static_cast<unsigned char>(field.front()))) {
        field.remove_prefix(1);
    }
    while (!field.empty() && std::isspace(static_cast<unsigned char>(field.back()))) {
        field.remove_suffix(1);
    }
    return field;
}

// Accepts digits only, so a sign or inner space is refused. The seven-digit cap keeps the value at
// 9999999 or less, so the multiplication cannot overflow 32 bits. Short forms are tried first:
// "12" gives 1200, while "115200" matches none and is found among the full rates. `baud` is
// written only on success.
bool ParseRate(std::string_view field, std::uint32_t& baud) {
    if (field.empty() || field.size() > 7) {
        return false;
    }
    std::uint32_t value = 0;
    for (char c : field) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    for (const auto& [shortForm, rate] : kShortRates) {
        if (value == shortForm) {
            baud = rate;
            return true;
        }
    }
    if (std::find(kLineRates.begin(), kLineRates.end(), value) == kLineRates.end()) {
        return false;
    }
    baud = value;
    return true;
}

bool ParseParity(std::string_view field, char& parity) {
    if (field.size() != 1) {
        return false;
    }
    const char p = static_cast<char>(std::tolower(static_cast<unsigned char>(field[0])));
    if (p != 'n' && p != 'e' && p != 'o') {
        return false;
    }
    parity = p;
    return true;
}

// Takes exactly one character, so "08" is refused even though 8 is in range. The bounds are
// compared as characters: with 5 and 8, '7' passes and yields 7.
bool ParseDigit(std::string_view field, int low, int high, int& value) {
    if (field.size() != 1 || field[0] < '0' + low || field[0] > '0' + high) {
        return false;
    }
    value = field[0] - '0';
    return true;
}

// Replaces only the first '?', and returns a text without one unchanged. Port 3 turns
// "COM?:57,n,8,1" into "COM3:57,n,8,1".
std::string WithPortNumber(std::string_view text, std::uint16_t port) {
    std::string filled(text);
    const auto mark = filled.find('?');
    if (mark != std::string::npos) {
        filled.replace(mark, 1, std::to_string(port));
    }
    return filled;
}

}  // namespace

// Whatever precedes the first colon is dropped unchecked, so the device name does not have to
// match the port. The rate is the one field that may not be empty: "COM3:57" sets just the rate,
// "9600,,7" keeps the parity, and "COM3:,n" is refused.
bool ParseSettingsText(std::string_view text, LineSettings& settings) {
    const auto colon = text.find(':');
    std::string_view fields = colon == std::string_view::npos ? text : text.substr(colon + 1);

    LineSettings parsed = settings;
    for (int index = 0;; ++index) {
        const auto comma = fields.find(',');
        // Without a comma the count is npos and substr takes the rest, which makes this the last
        // field.
        const std::string_view field = Trim(fields.substr(0, comma));
        bool understood = true;
        switch (index) {
            case 0:
                understood = ParseRate(field, parsed.baud);
                break;
            case 1:
                understood = field.empty() || ParseParity(field, parsed.parity);
                break;
            case 2:
                understood = field.empty() || ParseDigit(field, 5, 8, parsed.dataBits);
                break;
            case 3:
                understood = field.empty() || ParseDigit(field, 1, 2, parsed.stopBits);
                break;
            // A fifth field is refused even when empty, so "9600,n,8,1," with its trailing comma
            // fails.
            default:
                understood = false;
        }
        if (!understood) {
            return false;
        }
        if (comma == std::string_view::npos) {
            break;
        }
        fields.remove_prefix(comma + 1);
    }
    settings = parsed;
    return true;
}

bool ResolveSettings(const char* text, std::uint16_t port, LineSettings& settings) {
    // A text of blanks counts as a text here and is refused by the parser for its empty rate; it
    // does not select the defaults.
    if (text != nullptr && text[0] != '\0') {
        return ParseSettingsText(text, settings);
    }
    LineSettings defaults = settings;
    if (!ParseSettingsText(WithPortNumber(kDefaultSettings, port), defaults)) {
        return false;
    }
    // These assignments come after the parse so that they replace its values, the 9600 included.
    defaults.baud = kLoggerStartRate;
    defaults.parity = 'n';
    defaults.dataBits = 8;
    defaults.stopBits = 1;
    settings = defaults;
    return true;
}

// Only an exact rate matches. 115200 gives an empty text although ParseRate accepts it, so a
// caller has to check for empty before applying the result.
std::string SpeedSettingsText(std::uint32_t baud, std::uint16_t port) {
    for (const auto& [rate, text] : kSpeedTexts) {
        if (rate == baud) {
            return WithPortNumber(text, port);
        }
    }
    return {};
}

}  // namespace vs
