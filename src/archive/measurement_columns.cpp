/*
 * Gives each measurement of an image's layout a label whose column heading is unique within that
 * image. MeasurementLabels makes the texts printable and forms a base name from quantity and unit,
 * then adds input channels where base names collide, and last numbers whatever is still taken.
 * Each step works on the result of the one before, so their order matters. NamesMeasurement
 * matches a given name against a finished label.
 */
#include "archive/measurement_columns.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "archive/text_encoding.h"

namespace vs {

namespace {

// The casts matter: the bytes of "°" are negative where char is signed, and std::tolower is
// undefined for such values.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// `number` is the measurement's index counted from 0, so a nameless one at index 2 becomes
// "Measurement 2".
std::string BaseColumnName(const MeasurementLabel& label, std::size_t number) {
    std::string name = QuantityAndUnit(label);
    return name.empty() ? "Measurement " + std::to_string(number) : name;
}

}  // namespace

std::string QuantityAndUnit(const MeasurementLabel& label) {
    if (label.unit.empty())
        return label.quantity;
    if (label.quantity.empty())
        return "(" + label.unit + ")";
    return label.quantity + " (" + label.unit + ")";
}

bool NamesMeasurement(std::string_view name, const MeasurementLabel& label) {
    // Without this, an empty name would match a label that has neither quantity nor unit.
    if (name.empty())
        return false;
    return SameIgnoringCase(name, label.column) || SameIgnoringCase(name, QuantityAndUnit(label));
}

std::string InputsText(const std::vector<std::uint16_t>& inputs) {
    std::string text;
    for (std::size_t k = 0; k < inputs.size(); ++k) {
        if (k > 0)
            text += '+';
        text += std::to_string(inputs[k]);
    }
    return text;
}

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

std::vector<MeasurementLabel> MeasurementLabels(const LoggerImage& image) {
    std::vector<MeasurementLabel> labels;
    const ChannelLayout* layout = image.Layout();
    if (layout == nullptr)
        return labels;
    const std::size_t count = layout->MeasurementCount();
    labels.reserve(count);
    std::vector<std::string> names;
    names.reserve(count);
    for (std::size_t m = 0; m < count; ++m) {
        const Measurement& measurement = layout->GetMeasurement(m);
        // Bounded by the array's size, so that a larger inputCount cannot take the iterators below
        // past its end.
        const auto inputs =
            std::min<std::size_t>(measurement.inputCount, measurement.inputChannels.size());
        MeasurementLabel label{
            PrintableText(measurement.quantity),
            DisplayUnit(PrintableText(measurement.unit)),
            {},
            {measurement.inputChannels.begin(),
             measurement.inputChannels.begin() + static_cast<std::ptrdiff_t>(inputs)}};
        names.push_back(BaseColumnName(label, m));
        labels.push_back(std::move(label));
    }
    // A name shared by several measurements (the same definition started at two channels)
    // is told apart by the channels that feed each of them.
    for (std::size_t m = 0; m < count; ++m) {
        // Compares the untouched base names, not the columns being changed: once the first twin
        // reads "... [ch 0]", the second would no longer find its match.
        labels[m].column = names[m];
        for (std::size_t other = 0; other < count; ++other) {
            if (other != m && names[other] == names[m]) {
                labels[m].column += " [ch " + InputsText(labels[m].inputs) + "]";
                break;
            }
        }
    }
    // A layout block can still name two measurements alike with the same inputs, or call one
    // "Sample" or "Time"; number those.
    std::set<std::string> used{"Sample", "Time"};
    for (MeasurementLabel& label : labels) {
        std::string& name = label.column;
        if (used.contains(name)) {
            int k = 2;
            // Tries suffixes until one is free, since a layout may itself hold such a name: a
            // "Time" becomes "Time #2", and a later measurement called "Time #2" becomes "Time #2
            // #2".
            while (used.contains(name + " #" + std::to_string(k)))
                ++k;
            name += " #" + std::to_string(k);
        }
        used.insert(name);
    }
    return labels;
}

}  // namespace vs
