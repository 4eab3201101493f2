/*
 * Reads calibration entries from JSON and writes an applied one back out as descriptive fields.
 * ReadCalibrationFile parses the file and hands the document to CalibrationsOfJson, which has
 * ReadEntry check and fill one entry at a time. A fault leaves a problem text and no entries, so a
 * file counts as a whole or not at all. CalibrationJson is not the reverse of reading: it writes
 * keys such as "kind" and "text" that ReadEntry refuses.
 */
#include "archive/calibration_file.h"

#include <cmath>

#include "archive/iso_time.h"
#include "archive/json_file.h"
#include "archive/time_argument.h"

namespace vs {

namespace {

bool Finite(const nlohmann::json& value, double& out) {
    if (!value.is_number())
        return false;
    // The value is stored before it is tested, so callers must go by the result and not by `out`.
    out = value.get<double>();
    return std::isfinite(out);
}

// The entry's fault, or empty.
std::string ReadEntry(const nlohmann::json& item, CalibrationEntry& entry) {
    if (!item.is_object())
        return "not an object";
    // Refusing unknown keys keeps a misspelt "valid_from" from being dropped unnoticed, which
    // would apply the correction to every deployment.
    if (const std::string key = UnknownKey(item, {"serial", "measurement", "offset", "points",
                                                  "unit", "valid_from", "set_by", "note"});
        !key.empty())
        return "unknown key \"" + key + "\"";
    // Negative numbers and fractions are refused by the type test. The range is compared in 64
    // bits before narrowing, as 4294967296 would otherwise turn into serial 0.
    const auto serial = item.find("serial");
    if (serial == item.end() || !serial->is_number_unsigned() ||
        serial->get<std::uint64_t>() > 0xFFFFFFFFu)
        return "\"serial\" must be the logger's serial number";
    entry.serial = serial->get<std::uint32_t>();
    const auto measurement = item.find("measurement");
    if (measurement == item.end() || !measurement->is_string() ||
        measurement->get<std::string>().empty())
        return "\"measurement\" must name a measurement, as \"Temperature (°C)\"";
    entry.measurement = measurement->get<std::string>();
    const auto offset = item.find("offset");
    const auto points = item.find("points");
    Correction& c = entry.correction;
    // True both when neither key is there and when both are, so exactly one gets past.
    if ((offset == item.end()) == (points == item.end()))
        return "give either \"offset\" or \"points\"";
    if (offset != item.end()) {
        c.kind = CorrectionKind::kOffset;
        if (!Finite(*offset, c.offset))
            return "\"offset\" must be a number";
    } else {
        c.kind = CorrectionKind::kTwoPoint;
        if (!points->is_array() || points->size() != 2)
            return "\"points\" must hold two points";
        for (std::size_t k = 0; k < 2; ++k) {
            const nlohmann::json& point = (*points)[k];
            // The order matters: the keys must be known to exist before point["reading"] is
            // evaluated, since operator[] on a const object requires the key to be present.
            if (!point.is_object() || !UnknownKey(point, {"reading", "actual"}).empty() ||
                !point.contains("reading") || !point.contains("actual") ||
                !Finite(point["reading"], c.points[k].reading) ||
                !Finite(point["actual"], c.points[k].actual))
                return "each point must be { \"reading\": number, \"actual\": number }";
        }
    }
    if (const auto unit = item.find("unit"); unit != item.end()) {
        if (!unit->is_string())
            return "\"unit\" must be a text";
        c.unit = unit->get<std::string>();
    } else {
        // A name without a unit in parentheses leaves this empty, and CorrectionInUnit then
        // accepts the entry only for a measurement whose unit is empty as well.
        c.unit = UnitInName(entry.measurement);
    }
    if (const auto from = item.find("valid_from"); from != item.end()) {
        if (!from->is_string())
            return "\"valid_from\" must be a time, as \"2024-01-01\"";
        const TimeArgument time = ReadTimeArgument(from->get<std::string>());
        if (!time.seconds)
            return "\"valid_from\": " + time.problem;
        // Rounded down to the whole second, also before 1970 (-1.5 becomes -2), so the stored time
        // is never later than the one given.
        entry.validFrom = static_cast<std::int64_t>(std::floor(*time.seconds));
    }
    for (const auto& [key, field] : {std::pair{"set_by", &entry.setBy}, {"note", &entry.note}}) {
        if (const auto text = item.find(key); text != item.end()) {
            if (!text->is_string())
                return "\"" + std::string(key) + "\" must be a text";
            *field = text->get<std::string>();
        }
    }
    // The figures are known to be finite by now, so what this can still find is two points with
    // the same reading.
    return c.Problem();
}

}  // namespace

std::string UnitInName(std::string_view name) {
    const std::size_t channels = name.find(" [");
    const std::string_view base = name.substr(0, channels);
    // The last opening parenthesis counts, and only if the name ends in ")" once the channel part
    // is cut off. For "Temperature (°C) [ch 0]" the base is 17 bytes in UTF-8 with `open` at 11,
    // so 3 bytes are taken from 13: "°C".
    const std::size_t open = base.rfind(" (");
    if (open == std::string_view::npos || base.empty() || base.back() != ')')
        return {};
    return std::string(base.substr(open + 2, base.size() - open - 3));
}

CalibrationFile CalibrationsOfJson(const nlohmann::json& document, std::string_view name) {
    CalibrationFile file;
    file.problem = ReadSettingsList(document, "calibrations", "calibration", name,
                                    [&](const nlohmann::json& item, std::size_t) {
                                        CalibrationEntry entry;
                                        entry.source = std::string(name);
                                        std::string problem = ReadEntry(item, entry);
                                        // The entry is added even when it has a fault; clearing
                                        // the list below is what keeps a half-filled one from
                                        // reaching the caller.
                                        file.entries.push_back(std::move(entry));
                                        return problem;
                                    });
    if (!file.problem.empty())
        file.entries.clear();
    return file;
}

CalibrationFile ReadCalibrationFile(const std::string& path) {
    nlohmann::json document;
    CalibrationFile file;
    if (!ReadJsonFile(path, document, file.problem))
        return file;
    return CalibrationsOfJson(document, path);
}

nlohmann::ordered_json CalibrationJson(const CalibrationEntry& entry) {
    const Correction& c = entry.correction;
    nlohmann::ordered_json object;
    object["kind"] = c.kind == CorrectionKind::kOffset ? "offset" : "two-point";
    if (c.kind == CorrectionKind::kOffset) {
        object["offset"] = c.offset;
    } else {
        object["points"] = nlohmann::ordered_json::array();
        for (const ReferencePoint& p : c.points)
            object["points"].push_back({{"reading", p.reading}, {"actual", p.actual}});
    }
    object["unit"] = c.unit;
    object["text"] = CorrectionText(c);
    object["valid_from"] =
        entry.validFrom
            ? nlohmann::ordered_json(FormatIsoTime(static_cast<std::time_t>(*entry.validFrom), 0))
            : nlohmann::ordered_json(nullptr);
    object["set_by"] = entry.setBy;
    // Entries read from a file have no key for this time, so they keep setAt at 0 and give null
    // here.
    object["set_at"] =
        entry.setAt != 0
            ? nlohmann::ordered_json(FormatIsoTime(static_cast<std::time_t>(entry.setAt), 0))
            : nlohmann::ordered_json(nullptr);
    object["note"] = entry.note;
    object["source"] = entry.source;
    return object;
}

}  // namespace vs
