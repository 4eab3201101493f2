// Values as text, the way the logger's own software shows them: printf's "%g".
#pragma once

#include <string>

namespace vs {

// Appends the value as printf's "%g" writes it.
void AppendValueText(float value, std::string& out);

// The "%g" text of a value taken as single precision, as every table, read-out and export
// shows it: a mean or a deviation worked out in double precision reads like a reading.
std::string FormatValue(double value);

// The number that text stands for (-69.16, not the -69.159996 of the float below it): the
// value that machine-readable outputs write, so that they agree with what is shown.
double ShownValue(double value);

}  // namespace vs
