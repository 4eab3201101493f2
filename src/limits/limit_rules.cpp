/*
 * Turns limits from the command line or a JSON document into one form, LimitRule, and picks the
 * rule for each measurement of an archive. Both readers return either rules or a problem in words,
 * never both. ChooseLimits relies on the order of the rules it is given, so the caller decides
 * precedence by how it joins the lists.
 */
#include "limits/limit_rules.h"

#include <fnmatch.h>

#include <cmath>

#include "archive/duration_text.h"
#include "archive/json_file.h"

namespace vs {

namespace {

// None stands for anything but a finite number, so that neither text nor an infinity becomes a
// limit.
std::optional<double> FiniteNumber(const nlohmann::json& value) {
    if (!value.is_number())
        return std::nullopt;
    const double number = value.get<double>();
    if (!std::isfinite(number))
        return std::nullopt;
    return number;
}

// The rule's fault, or empty.
std::string ReadRule(const nlohmann::json& item, LimitRule& rule) {
    // The first fault found is returned at once and may leave the rule half filled, so the caller
    // must not use a rule that came with a fault.
    if (!item.is_object())
        return "not an object";
    // A misspelt key is refused, since ignoring it would quietly widen the rule: without its
    // "serial" it would cover every logger.
    if (const std::string key =
            UnknownKey(item, {"measurement", "low", "high", "serial", "description", "after"});
        !key.empty())
        return "unknown key \"" + key + "\"";
    const auto measurement = item.find("measurement");
    if (measurement == item.end() || !measurement->is_string() ||
        measurement->get<std::string>().empty())
        return "\"measurement\" must name a measurement, as \"Temperature (°C)\"";
    rule.measurement = measurement->get<std::string>();
    // Each key is paired with the field it fills. An absent key leaves its end open, while a
    // present one that is not a number is a fault.
    for (const auto& [key, end] : {std::pair{"low", &rule.limit.low}, {"high", &rule.limit.high}}) {
        if (const auto value = item.find(key); value != item.end()) {
            *end = FiniteNumber(*value);
            if (!*end)
                return "\"" + std::string(key) + "\" must be a number";
        }
    }
    if (!rule.limit.low && !rule.limit.high)
        return "give \"low\", \"high\" or both";
    // Equal ends pass, so a rule may allow a single value.
    if (rule.limit.low && rule.limit.high && *rule.limit.low > *rule.limit.high)
        return "\"low\" is above \"high\"";
    if (const auto serial = item.find("serial"); serial != item.end()) {
        // Negative and fractional numbers are not unsigned and fail here. The value is compared in
        // 64 bits, because 4294967296 cut to 32 would become serial 0.
        if (!serial->is_number_unsigned() || serial->get<std::uint64_t>() > 0xFFFFFFFFu)
            return "\"serial\" must be a logger's serial number";
        rule.serial = serial->get<std::uint32_t>();
    }
    if (const auto description = item.find("description"); description != item.end()) {
        if (!description->is_string() || description->get<std::string>().empty())
            return "\"description\" must be a pattern, as \"Fridge*\"";
        rule.description = description->get<std::string>();
    }
    if (const auto after = item.find("after"); after != item.end()) {
        const std::optional<std::uint64_t> halfSeconds =
            after->is_string() ? ParseDuration(after->get<std::string>()) : std::nullopt;
        if (!halfSeconds)
            return "\"after\" must be a duration, as \"15m\" or \"1h30m\"";
        // The parsed count is in half seconds: "15m" is 1800 of them, which makes 900 seconds.
        rule.after = static_cast<double>(*halfSeconds) / 2;
    }
    return {};
}

}  // namespace

LimitRules ReadLimitArgument(std::string_view measurement, std::string_view range) {
    if (measurement.empty())
        return {{}, "a limit needs a measurement, as \"Temperature (°C)\""};
    LimitRange read = ReadLimitRange(range);
    if (!read.limit)
        return {{}, std::move(read.problem)};
    // Serial, description and after stay unset, so a command-line rule applies to every logger and
    // counts excursions of any length.
    LimitRule rule;
    rule.measurement = std::string(measurement);
    rule.limit = *read.limit;
    rule.origin = "--limit";
    return {{std::move(rule)}, {}};
}

LimitRules LimitsOfJson(const nlohmann::json& document, std::string_view name) {
    LimitRules rules;
    rules.problem = ReadSettingsList(
        document, "limits", "limit", name, [&](const nlohmann::json& item, std::size_t number) {
            LimitRule rule;
            rule.origin = std::string(name) + ", limit " + std::to_string(number);
            std::string problem = ReadRule(item, rule);
            // Added even when faulty; the rules are cleared below once a problem is known, so a
            // single bad entry voids the whole list.
            rules.rules.push_back(std::move(rule));
            return problem;
        });
    if (!rules.problem.empty())
        rules.rules.clear();
    return rules;
}

LimitRules ReadLimitsFile(const std::string& path) {
    nlohmann::json document;
    LimitRules rules;
    // On a failed read the problem is already filled in and the list of rules is still empty.
    if (!ReadJsonFile(path, document, rules.problem))
        return rules;
    return LimitsOfJson(document, path);
}

std::vector<std::optional<std::size_t>> ChooseLimits(std::span<const LimitRule> rules,
                                                     std::uint32_t serial,
                                                     std::string_view description,
                                                     std::span<const MeasurementLabel> labels) {
    // fnmatch needs a terminated string, which a string_view does not promise.
    const std::string text(description);
    std::vector<std::optional<std::size_t>> chosen(labels.size());
    for (std::size_t r = 0; r < rules.size(); ++r) {
        const LimitRule& rule = rules[r];
        if (rule.serial && *rule.serial != serial)
            continue;
        // With flags 0 a * also matches slashes and a leading dot, so descriptions are treated as
        // plain text and not as paths.
        if (!rule.description.empty() && ::fnmatch(rule.description.c_str(), text.c_str(), 0) != 0)
            continue;
        for (std::size_t m = 0; m < labels.size(); ++m) {
            // The first match stays. With rule 0 for serial 1234 and rule 1 for any logger, logger
            // 1234 gets 0 and the others get 1. The test asks whether an index is set, so index 0
            // counts as chosen.
            if (!chosen[m] && NamesMeasurement(rule.measurement, labels[m]))
                chosen[m] = r;
        }
    }
    return chosen;
}

}  // namespace vs
