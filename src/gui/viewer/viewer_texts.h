// How the viewer writes times and values: times in the chosen clock (local time of the
// logger's zone, or UTC), values as "%g" like the export.
#pragma once

#include <QString>

#include "archive/iso_time.h"

namespace vs::gui {

// "1998-07-04 13:05:00.5" for calendar seconds with their half.
QString SampleTimeText(double seconds, TimeBase base);
// "21.4"; "-" for a value that is not a number.
QString ValueText(double value);

}  // namespace vs::gui
