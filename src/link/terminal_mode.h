// The termios side of the serial port: which rate codes the terminal knows, how its current
// settings read as a settings text would give them, and the raw mode the logger needs.
#pragma once

#include <termios.h>

#include <cstdint>

#include "link/line_settings.h"

namespace vs {

// The terminal's code for `baud`; false for a rate it has no code for.
bool TerminalRate(std::uint32_t baud, speed_t& code);
// The rate of a terminal code, 0 for one outside the known rates.
std::uint32_t RateOf(speed_t code);
// The rate and character format `tio` holds.
LineSettings SettingsOf(const termios& tio);
// Raw bytes, no flow control of either kind, modem lines ignored, reads that never wait in
// the driver; the character format from `settings`. The rate is left to the caller.
void MakeRaw(termios& tio, const LineSettings& settings);
// Asks a USB serial driver to pass on received bytes at once; ignored where refused.
void RequestLowLatency(int fd);

}  // namespace vs
