// Which measurements of an archive carry data. A sample stores channel slots 0 to 3 only;
// slot 4 (the logger's onboard battery on some layouts) is live on the logger but always 0 in
// an archive, so a measurement fed from it is a constant that means nothing. Exports,
// statistics and plots leave such measurements out; `info` still lists them.
#pragma once

#include <cstdint>
#include <vector>

#include "image/logger_image.h"
#include "sensors/channel_layout.h"

namespace vs {

// True when none of the measurement's inputs is the slot that archives leave empty.
bool MeasurementIsStored(const Measurement& measurement);

// The indexes of the image's stored measurements, in measurement order.
std::vector<std::uint32_t> StoredMeasurements(const LoggerImage& image);

}  // namespace vs
