// Small JSON files that people write by hand (limits, calibrations): read whole, with
// comments allowed, and every fault told with the file's name and the place in it.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vs {

// Far more than any such file needs; a larger file is not one.
inline constexpr std::size_t kMaxSettingsFile = 1 << 20;

// Reads and parses the file at `path`; on failure `problem` says why ("limits.json: ...").
bool ReadJsonFile(const std::string& path, nlohmann::json& out, std::string& problem);

// Parses `text`, named `name` in the problem.
bool ParseJsonText(std::string_view text, std::string_view name, nlohmann::json& out,
                   std::string& problem);

// The first key of `object` that is not in `known`, or empty: a misspelt key is a mistake to
// report, not something to pass over.
std::string UnknownKey(const nlohmann::json& object, std::initializer_list<std::string_view> known);

// Reads the list `key` of a file named `name` that holds limits, calibrations or both (any
// other key is a mistake), item by item with `read(item, number)`, numbered from 1, which
// answers with the item's fault or nothing. Answers with the first fault, as
// "limits.json, limit 2: ...", or nothing.
template <typename Read>
std::string ReadSettingsList(const nlohmann::json& document, const char* key, const char* item,
                             std::string_view name, Read&& read) {
    const std::string where(name);
    if (const std::string unknown = UnknownKey(document, {"limits", "calibrations"});
        !unknown.empty())
        return where + ": unknown key \"" + unknown + "\"";
    const auto list = document.find(key);
    if (list == document.end() || !list->is_array())
        return where + ": \"" + key + "\" must be a list";
    for (std::size_t k = 0; k < list->size(); ++k) {
        if (std::string problem = read((*list)[k], k + 1); !problem.empty())
            return where + ", " + item + " " + std::to_string(k + 1) + ": " + problem;
    }
    return {};
}

}  // namespace vs
