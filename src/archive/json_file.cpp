/*
 * Loads a settings file as a JSON object, with a message in `problem` on failure. ReadJsonFile
 * checks the size and passes the text to ParseJsonText, which turns the parser's exception into
 * that message.
 */
#include "archive/json_file.h"

#include <algorithm>

#include "archive/archive_file.h"

namespace vs {

bool ParseJsonText(std::string_view text, std::string_view name, nlohmann::json& out,
                   std::string& problem) {
    try {
        // The last two arguments let the parser throw and make it skip comments.
        out = nlohmann::json::parse(text.begin(), text.end(), nullptr, true, true);
    } catch (const nlohmann::json::parse_error& error) {
        // "[json.exception.parse_error.101] parse error at line 3, column 5: ..." without
        // the library's prefix.
        std::string what = error.what();
        if (const std::size_t at = what.find("] "); at != std::string::npos)
            what.erase(0, at + 2);
        problem = std::string(name) + ": " + what;
        return false;
    }
    // A list or a bare number is valid JSON too, but has no keys to look up. `out` has already
    // been overwritten by then.
    if (!out.is_object()) {
        problem = std::string(name) + ": not a JSON object";
        return false;
    }
    return true;
}

bool ReadJsonFile(const std::string& path, nlohmann::json& out, std::string& problem) {
    std::vector<std::uint8_t> bytes;
    std::uint64_t size = 0;
    if (!ReadRegularFile(path, kMaxSettingsFile, bytes, size, problem))
        return false;
    if (size > kMaxSettingsFile) {
        problem = path + ": longer than " + std::to_string(kMaxSettingsFile) + " bytes";
        return false;
    }
    return ParseJsonText({reinterpret_cast<const char*>(bytes.data()), bytes.size()}, path, out,
                         problem);
}

std::string UnknownKey(const nlohmann::json& object,
                       std::initializer_list<std::string_view> known) {
    for (const auto& item : object.items()) {
        // Keys are compared exactly, case included. The object keeps them sorted, so the first
        // unknown one is the first alphabetically, not in the file.
        if (std::find(known.begin(), known.end(), item.key()) == known.end())
            return item.key();
    }
    return {};
}

}  // namespace vs
