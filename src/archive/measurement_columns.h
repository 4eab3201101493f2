// What each measurement of an archive is called where it is shown: a column of an export, a
// line of `info`, a curve of a plot, a row of the live table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "image/logger_image.h"

namespace vs {

// The temperature units as they are shown.
inline constexpr std::string_view kCelsius =
    "\xC2\xB0"
    "C";
inline constexpr std::string_view kFahrenheit =
    "\xC2\xB0"
    "F";

// The unit as it is shown: the catalogue writes "*" for the degree sign ("*C" is "°C").
std::string DisplayUnit(std::string_view unit);

// A measurement as it is shown. Every text is printable (PrintableText): a layout block's
// texts come from the file or the logger.
struct MeasurementLabel {
    std::string quantity;               // "Temperature"
    std::string unit;                   // in its shown form, "°C"
    std::string column;                 // "Temperature (°C)", unique within the archive
    std::vector<std::uint16_t> inputs;  // the channel slots that feed it
};

// "Temperature (°C)", "Temperature", "(°C)", or empty when the label has neither.
std::string QuantityAndUnit(const MeasurementLabel& label);

// The channels of a label's inputs as a column shows them: "0+3".
std::string InputsText(const std::vector<std::uint16_t>& inputs);

// Whether `name` names the measurement, ASCII case ignored: its column, or its quantity and
// unit without the channels that tell twins apart ("Temperature (°C)" names both
// "Temperature (°C) [ch 0]" and "Temperature (°C) [ch 3]"). A limit or a calibration given
// by that name covers them all.
bool NamesMeasurement(std::string_view name, const MeasurementLabel& label);

// One label per measurement of the image's layout, in measurement order; none without a
// layout. Measurements that would share a column name get their input channels added
// ("Temperature (°F) [ch 0]", "Temperature (°F) [ch 3]"), and a name still taken, or one
// that is "Sample" or "Time", is numbered ("Pressure (bar) #2").
std::vector<MeasurementLabel> MeasurementLabels(const LoggerImage& image);

}  // namespace vs
