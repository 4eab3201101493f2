// What each measurement of an archive is called where it is shown: a column of an export, a
// line of `info`, a curve of a plot.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "image/logger_image.h"

namespace vs {

// The unit as it is shown: the catalogue writes "*" for the degree sign ("*C" is "°C").
std::string DisplayUnit(std::string_view unit);

// One column name per measurement in measurement order, "Temperature (°C)". Names are
// unique within the archive: measurements that would share a name get their input channels
// added ("Temperature (°F) [ch 0]", "Temperature (°F) [ch 3]"). The names are printable
// (PrintableText): a layout block's texts come from the file.
std::vector<std::string> MeasurementColumnNames(const LoggerImage& image);

}  // namespace vs
