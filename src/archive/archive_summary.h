// Header fields of an archive in words, as `vaultscan info` and the viewer show them.
#pragma once

#include <cstdint>
#include <string>

#include "image/logger_image.h"

namespace vs {

// "300 s (5 min)", "1.5 s": the interval in seconds, and in hours, minutes and seconds once
// it is a minute or more.
std::string IntervalText(std::uint32_t halfSeconds);

// Whether the ring has wrapped, how often, and how many samples were overwritten.
std::string WrapText(const LoggerImage& image);

}  // namespace vs
