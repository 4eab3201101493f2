// How the viewer writes times and values: local time of this machine (the rule of the
// logger's clock, as on the command line), values as "%g" like the export.
#pragma once

#include <QString>

namespace vs::gui {

// "1998-07-04 13:05:00.5" for calendar seconds with their half.
QString SampleTimeText(double seconds);
// "21.4"; "-" for a value that is not a number.
QString ValueText(double value);
// The date-time axis' label format for a view `span` seconds wide.
QString TimeAxisFormat(double span);
// "Local time (UTC+02:00)", with the offset in force at `seconds`.
QString TimeAxisTitle(double seconds);

}  // namespace vs::gui
