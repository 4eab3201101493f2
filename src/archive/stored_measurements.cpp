/*
 * Tells measurements with archived inputs from those without by looking at the channel slots each
 * one reads, and lists the former by index for an image.
 */
#include "archive/stored_measurements.h"

#include <algorithm>

#include "image/header_layout.h"

namespace vs {

bool MeasurementIsStored(const Measurement& measurement) {
    // A count larger than the input array is cut to its size, so the search stays inside it.
    const std::size_t used =
        std::min<std::size_t>(measurement.inputCount, measurement.inputChannels.size());
    // A measurement without inputs counts as stored.
    return std::none_of(measurement.inputChannels.begin(),
                        measurement.inputChannels.begin() + static_cast<std::ptrdiff_t>(used),
                        [](std::uint16_t slot) { return slot >= header::kChannelCount; });
}

std::vector<std::uint32_t> StoredMeasurements(const LoggerImage& image) {
    std::vector<std::uint32_t> stored;
    const ChannelLayout* layout = image.Layout();
    // An image without a layout gives an empty list.
    if (layout == nullptr)
        return stored;
    for (std::uint32_t m = 0; m < layout->MeasurementCount(); ++m) {
        if (MeasurementIsStored(layout->GetMeasurement(m)))
            stored.push_back(m);
    }
    return stored;
}

}  // namespace vs
