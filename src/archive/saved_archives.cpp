/*
 * Remembers where archives were written or found, and confirms a copy against its file whenever
 * asked. Record adds entries, and SavedCopy searches them from the newest back.
 */
#include "archive/saved_archives.h"

#include <algorithm>
#include <functional>
#include <string_view>

#include "archive/folder_files.h"

namespace vs {

namespace {

std::size_t HashOf(const LoggerImage& image) {
    return std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(image.Data()), image.UsedLength()));
}

}  // namespace

std::optional<std::string> SavedInThisSession::SavedCopy(const LoggerImage& image) const {
    const std::size_t hash = HashOf(image);
    // The newest copy first: it is the one most likely to be still in place.
    for (auto copy = copies_.rbegin(); copy != copies_.rend(); ++copy) {
        // Length and hash are compared first to spare reading files that cannot match; equal
        // hashes alone prove nothing, so the file's bytes decide.
        if (copy->length == image.UsedLength() && copy->hash == hash &&
            HoldsExactly(copy->path, image.Data(), image.UsedLength())) {
            return copy->path;
        }
    }
    return std::nullopt;
}

void SavedInThisSession::Record(const LoggerImage& image, const std::string& path) {
    const std::size_t hash = HashOf(image);
    // A path holds one archive at a time, so an earlier entry for it is dropped.
    std::erase_if(copies_, [&](const Copy& copy) { return copy.path == path; });
    copies_.push_back({path, image.UsedLength(), hash});
}

}  // namespace vs
