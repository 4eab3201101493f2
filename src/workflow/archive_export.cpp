#include "workflow/archive_export.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <set>

namespace vs {

namespace {

// Length of the UTF-8 sequence starting at `i`, or 0 when it is not a valid one (overlong
// forms and surrogates included).
std::size_t Utf8SequenceAt(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    std::uint32_t minimum = 0;
    std::uint32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, minimum = 0x80, code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, minimum = 0x800, code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, minimum = 0x10000, code = lead & 0x07u;
    } else {
        return 0;
    }
    if (i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0u) != 0x80u)
            return 0;
        code = (code << 6) | (byte(i + k) & 0x3Fu);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

void AppendUnsigned(std::uint64_t value, std::string& out) {
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    out.append(buffer, end);
}

// RFC 4180: a field holding a separator, a quote or a line break is quoted, quotes doubled.
void AppendCsvField(std::string_view field, std::string& out) {
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        out.append(field);
        return;
    }
    out.push_back('"');
    for (char c : field) {
        if (c == '"')
            out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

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
    const std::string quantity = TextToUtf8(measurement.quantity);
    const std::string unit = DisplayUnit(TextToUtf8(measurement.unit));
    if (quantity.empty() && unit.empty())
        return "Measurement " + std::to_string(number);
    if (unit.empty())
        return quantity;
    if (quantity.empty())
        return "(" + unit + ")";
    return quantity + " (" + unit + ")";
}

}  // namespace

namespace {

// "%g" writes the value in fixed notation when the exponent X of the value rounded to six
// digits lies in -4..5; the digits are then v × 10^(5 - X) rounded to an integer. For a float
// and a power of ten up to 10^10 that product is exact in a double (24 bits of mantissa times
// 5^10, 24 bits), so the decade of the value is found exactly and rounding the product half
// to even rounds the exact value, as printf does.
bool FixedNotationDigits(double magnitude, std::uint32_t& digits, int& exponent) {
    static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10};
    if (!(magnitude >= 1e-5 && magnitude < 1e6))
        return false;
    // The decade: 10^exponent <= magnitude < 10^(exponent + 1), that is six digits before
    // the point of the scaled value.
    exponent = 5;
    double scaled = magnitude;
    while (exponent > -5 && (scaled = magnitude * kPowers[5 - exponent]) < 1e5)
        --exponent;
    if (scaled < 1e5)
        return false;
    auto whole = static_cast<std::uint64_t>(scaled);
    const double fraction = scaled - static_cast<double>(whole);
    if (fraction > 0.5 || (fraction == 0.5 && (whole & 1u) != 0))
        ++whole;
    if (whole == 1000000) {  // 999999.5 and up round into the next decade
        whole = 100000;
        ++exponent;
    }
    if (exponent < -4 || exponent > 5)
        return false;
    digits = static_cast<std::uint32_t>(whole);
    return true;
}

}  // namespace

// An export formats hundreds of thousands of values; printf, or to_chars with a precision,
// would take most of its time. The fixed notation that nearly every reading gets is written
// here, the rest by to_chars (which formats as printf does).
void AppendValueText(float value, std::string& out) {
    const double magnitude = std::fabs(static_cast<double>(value));
    if (magnitude == 0.0) {
        out += std::signbit(value) ? "-0" : "0";
        return;
    }
    std::uint32_t digits = 0;
    int exponent = 0;
    if (!FixedNotationDigits(magnitude, digits, exponent)) {
        char buffer[32];
        const auto end =
            std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6).ptr;
        out.append(buffer, end);
        return;
    }
    char six[6];
    for (int d = 5; d >= 0; --d, digits /= 10)
        six[d] = static_cast<char>('0' + digits % 10);
    const int integerDigits = exponent + 1;  // 0 or less: the value is below 1
    int last = 5;                            // trailing zeros of a fraction are not written
    while (last > 0 && last >= integerDigits && six[last] == '0')
        --last;

    char text[24];
    char* end = text;
    if (value < 0)
        *end++ = '-';
    if (integerDigits <= 0) {
        *end++ = '0';
        *end++ = '.';
        for (int z = 0; z < -integerDigits; ++z)
            *end++ = '0';
    }
    for (int d = 0; d <= last; ++d) {
        if (d == integerDigits && d > 0)
            *end++ = '.';
        *end++ = six[d];
    }
    out.append(text, end);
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

std::string TextToUtf8(std::string_view text) {
    bool valid = true;
    for (std::size_t i = 0; i < text.size() && valid;) {
        const std::size_t length = Utf8SequenceAt(text, i);
        valid = length != 0;
        i += length;
    }
    if (valid)
        return std::string(text);
    std::string converted;
    converted.reserve(text.size() * 2);
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            converted += c;
        } else {
            converted += static_cast<char>(0xC0 | (byte >> 6));
            converted += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return converted;
}

void IsoTimeFormatter::Append(std::time_t time, std::uint8_t halfSecond, std::string& out) {
    if (minute_ < 0 || time < minute_ || time - minute_ >= 60) {
        std::tm local{};
        localtime_r(&time, &local);
        minute_ = time - local.tm_sec;
        char buffer[48];
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:", local.tm_year + 1900,
                      local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min);
        prefix_ = buffer;
        const long offset = local.tm_gmtoff;
        const long magnitude = offset < 0 ? -offset : offset;
        std::snprintf(buffer, sizeof buffer, "%c%02ld:%02ld", offset < 0 ? '-' : '+',
                      magnitude / 3600, magnitude / 60 % 60);
        offset_ = buffer;
    }
    const auto second = static_cast<unsigned>(time - minute_);
    out += prefix_;
    out += static_cast<char>('0' + second / 10);
    out += static_cast<char>('0' + second % 10);
    if (halfSecond != 0)
        out += ".5";
    out += offset_;
}

std::string FormatIsoTime(std::time_t time, std::uint8_t halfSecond) {
    std::string text;
    IsoTimeFormatter().Append(time, halfSecond, text);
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

nlohmann::ordered_json DescribeArchive(const LoggerImage& image) {
    nlohmann::ordered_json info;
    const std::uint32_t points = image.PointCount();
    info["serial"] = image.SerialNumber();
    info["logger_text"] = TextToUtf8(image.LoggerText());
    info["deployment"] = image.DeploymentNumber();
    info["description"] = TextToUtf8(image.Description());
    info["points"] = points;
    info["used_length"] = image.UsedLength();
    info["end_marker"] = image.EndMarker();
    info["memory_size"] = image.MemorySize();
    info["header_size"] = image.HeaderSize();
    info["wrapped"] = image.IsWrapped();
    info["wrap_mode"] = image.WrapMode();
    info["wrap_count"] = image.WrapCount();
    info["index_offset"] = image.IndexOffset();
    info["interval_half_seconds"] = image.Interval();
    info["sample_size"] = image.SampleSize();
    info["start"] = SampleIsoTime(image, 0);
    info["end"] = SampleIsoTime(image, points);

    nlohmann::ordered_json channels = nlohmann::ordered_json::array();
    nlohmann::ordered_json measurements = nlohmann::ordered_json::array();
    if (const ChannelLayout* layout = image.Layout()) {
        for (std::size_t i = 0; i < layout->ChannelCount(); ++i) {
            const LayoutChannel& channel = layout->Channel(i);
            nlohmann::ordered_json entry{{"channel", i},
                                         {"enabled", channel.enabled != 0},
                                         {"grouped", channel.grouped != 0},
                                         {"sensor_type", channel.sensorIndex},
                                         {"sensor", nullptr},
                                         {"model_code", nullptr}};
            if (channel.sensor != nullptr) {
                entry["sensor"] = TextToUtf8(channel.sensor->name);
                entry["model_code"] = TextToUtf8(channel.sensor->modelCode);
            }
            channels.push_back(std::move(entry));
        }
        const std::vector<std::string> columns = MeasurementColumnNames(image);
        for (std::size_t m = 0; m < layout->MeasurementCount(); ++m) {
            const Measurement& measurement = layout->GetMeasurement(m);
            measurements.push_back({{"column", columns[m]},
                                    {"quantity", TextToUtf8(measurement.quantity)},
                                    {"unit", DisplayUnit(TextToUtf8(measurement.unit))},
                                    {"inputs", measurement.inputChannels}});
        }
    }
    info["channels"] = std::move(channels);
    info["measurements"] = std::move(measurements);
    return info;
}

void ExportCsv(const LoggerImage& image, std::string& out) {
    const std::vector<std::string> columns = MeasurementColumnNames(image);
    const std::uint32_t points = image.PointCount();
    out.reserve(out.size() + 64 + points * (40 + columns.size() * 12));

    out += "Sample,Time";
    for (const std::string& column : columns) {
        out += ',';
        AppendCsvField(column, out);
    }
    out += '\n';

    IsoTimeFormatter times;
    std::vector<float> values(columns.size());
    for (std::uint32_t i = 0; i < points; ++i) {
        std::time_t time = 0;
        std::uint8_t half = 0;
        image.SampleTime(i, time, half);
        AppendUnsigned(i, out);
        out += ',';
        times.Append(time, half, out);
        image.SampleValues(i, values);
        for (const float value : values) {
            out += ',';
            AppendValueText(value, out);
        }
        out += '\n';
    }
}

void ExportJson(const LoggerImage& image, const nlohmann::ordered_json& info, std::string& out) {
    const std::size_t measurements = image.Layout() ? image.Layout()->MeasurementCount() : 0;
    const std::uint32_t points = image.PointCount();
    out.reserve(out.size() + 4096 + points * (64 + measurements * 12));

    out += "{\"info\":";
    out += info.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    out += ",\n\"samples\":[";
    IsoTimeFormatter times;
    std::vector<float> values(measurements);
    for (std::uint32_t i = 0; i < points; ++i) {
        std::time_t time = 0;
        std::uint8_t half = 0;
        image.SampleTime(i, time, half);
        out += i == 0 ? "\n" : ",\n";
        out += "{\"sample\":";
        AppendUnsigned(i, out);
        out += ",\"time\":\"";
        times.Append(time, half, out);
        out += "\",\"values\":[";
        image.SampleValues(i, values);
        for (std::size_t m = 0; m < measurements; ++m) {
            if (m > 0)
                out += ',';
            const float value = values[m];
            if (std::isfinite(value)) {
                AppendValueText(value, out);
            } else {
                out += "null";
            }
        }
        out += "]}";
    }
    out += "\n]}\n";
}

std::string SampleIsoTime(const LoggerImage& image, std::uint32_t index) {
    std::time_t time = 0;
    std::uint8_t half = 0;
    image.SampleTime(index, time, half);
    return FormatIsoTime(time, half);
}

}  // namespace vs
