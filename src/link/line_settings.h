// Line settings texts in the serial mode form "COM3:57,n,8,1": an optional device name and a
// colon, then the rate, parity, data bits and stop bits, separated by commas. The rate may be
// written in full ("9600") or in the two-digit form ("96", "19" for 19200, "57" for 57600).
// These texts are how a port is configured and how SetSpeed picks a rate.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vs {

struct LineSettings {
    std::uint32_t baud = 9600;
    char parity = 'n';  // 'n', 'e' or 'o'
    int dataBits = 8;   // 5 to 8
    int stopBits = 1;   // 1 or 2
};

// Fills `settings` from `text`; fields the text leaves out keep their values. False, with
// `settings` untouched, for a text that names something the ports cannot do.
bool ParseSettingsText(std::string_view text, LineSettings& settings);

// The settings Configure applies: those of `text`, or without a text (null or empty) the
// default "COM?:9600,N,8,1" brought down to the logger's 1200 baud, 8N1, no flow control.
// `settings` starts from the port's current values.
bool ResolveSettings(const char* text, std::uint16_t port, LineSettings& settings);

// The settings text SetSpeed applies for `baud`, with the port number in place of the '?',
// or an empty text for a rate the logger protocol does not use.
std::string SpeedSettingsText(std::uint32_t baud, std::uint16_t port);

}  // namespace vs
