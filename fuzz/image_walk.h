// Asks a complete archive image (loaded from a file or retrieved from a logger) every
// question the rest of the system asks of one, the way the list, `vaultscan info` and
// `vaultscan export` ask them, and checks the answers against the image's own rules.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/logger_image.h"

namespace vs::fuzz {

// Every read accessor, every measurement at every sample (and one past each end), the value
// ranges, the column names, the description and the CSV export, and with `json` the JSON
// export. Aborts when an answer breaks an invariant of the image.
void WalkImage(const LoggerImage& image, bool json = true);

// The mutating accessors of a relaunch on an image that is then walked again: enabling and
// disabling channels changes the sample size under the received bytes.
void WalkRelaunch(LoggerImage& image);

}  // namespace vs::fuzz
