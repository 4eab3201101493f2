// Values as text: printf's "%g".
#pragma once

#include <array>
#include <cstdint>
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

// AppendValueText with the texts of values met before kept: readings repeat (a measurement of
// one channel has at most 256 values), and formatting is the costly part of an export. One
// cache per column and thread.
class ValueTextCache {
public:
    void Append(float value, std::string& out);

private:
    struct Entry {
        std::uint32_t bits = 0;
        std::uint8_t length = 0;  // 0: empty; "%g" of a float has at most 12 characters
        char text[15];
    };
    std::array<Entry, 512> entries_{};
};

}  // namespace vs
