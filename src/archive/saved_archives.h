// Where archives read from a logger are known to be kept. Before a window lets archives go
// (a new download, Exit) it asks whether each one is safe; whatever it saves it reports here.
// An archive counts as kept only where a file holds exactly its bytes: a copy that has been
// changed, moved or deleted since it was written does not count.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "image/logger_image.h"

namespace vs {

class SavedArchives {
public:
    virtual ~SavedArchives() = default;

    // A file known to hold exactly the archive's bytes (its first UsedLength), or nothing.
    virtual std::optional<std::string> SavedCopy(const LoggerImage& image) const = 0;
    // `path` has just been written with the archive, or found to hold it already.
    virtual void Record(const LoggerImage& image, const std::string& path) = 0;
};

// The copies this process has written or found itself. Each is looked at again when asked
// about: the record says where to look, the file says whether the copy is still there.
class SavedInThisSession : public SavedArchives {
public:
    std::optional<std::string> SavedCopy(const LoggerImage& image) const override;
    void Record(const LoggerImage& image, const std::string& path) override;

private:
    struct Copy {
        std::string path;
        std::uint32_t length = 0;
        std::size_t hash = 0;  // of the bytes, to look only at files that may match
    };
    std::vector<Copy> copies_;
};

}  // namespace vs
