#include "archive/measurement_columns.h"

#include <set>

#include "archive/text_encoding.h"

namespace vs {

namespace {

std::string ChannelList(const std::vector<std::uint16_t>& channels) {
    std::string text;
    for (std::size_t k = 0; k < channels.size(); ++k) {
        if (k > 0)
            text += '+';
        text += std::to_string(channels[k]);
    }
    return text;
}

std::string BaseColumnName(const Measurement& measurement, std::size_t number) {
    const std::string quantity = PrintableText(measurement.quantity);
    const std::string unit = DisplayUnit(PrintableText(measurement.unit));
    if (quantity.empty() && unit.empty())
        return "Measurement " + std::to_string(number);
    if (unit.empty())
        return quantity;
    if (quantity.empty())
        return "(" + unit + ")";
    return quantity + " (" + unit + ")";
}

}  // namespace

std::string DisplayUnit(std::string_view unit) {
    std::string text;
    text.reserve(unit.size() + 2);
    for (char c : unit) {
        if (c == '*') {
            text += "\xC2\xB0";  // U+00B0 DEGREE SIGN
        } else {
            text += c;
        }
    }
    return text;
}

std::vector<std::string> MeasurementColumnNames(const LoggerImage& image) {
    std::vector<std::string> names;
    const ChannelLayout* layout = image.Layout();
    if (layout == nullptr)
        return names;
    const std::size_t count = layout->MeasurementCount();
    names.reserve(count);
    for (std::size_t m = 0; m < count; ++m) {
        names.push_back(BaseColumnName(layout->GetMeasurement(m), m));
    }
    // A name shared by several measurements (the same definition started at two channels)
    // is told apart by the channels that feed each of them.
    std::vector<std::string> distinct = names;
    for (std::size_t m = 0; m < count; ++m) {
        for (std::size_t other = 0; other < count; ++other) {
            if (other != m && names[other] == names[m]) {
                distinct[m] += " [ch " + ChannelList(layout->GetMeasurement(m).inputChannels) + "]";
                break;
            }
        }
    }
    // A layout block can still name two measurements alike with the same inputs, or call one
    // "Sample" or "Time"; number those.
    std::set<std::string> used{"Sample", "Time"};
    for (std::string& name : distinct) {
        if (used.contains(name)) {
            int k = 2;
            while (used.contains(name + " #" + std::to_string(k)))
                ++k;
            name += " #" + std::to_string(k);
        }
        used.insert(name);
    }
    return distinct;
}

}  // namespace vs
