// Saving an archive's image as a .dtf file: the first UsedLength bytes, nothing added, written
// atomically (atomic_file.h); and storing it in a folder without ever clobbering a different
// file.
#pragma once

#include <string>

#include "archive/atomic_file.h"
#include "image/logger_image.h"

namespace vs {

// The archive's first UsedLength bytes to `path`.
SaveResult SaveArchive(const LoggerImage& image, const std::string& path);

enum class StoreStatus { kSaved, kUnchanged, kFailed };
struct StoreOutcome {
    StoreStatus status = StoreStatus::kFailed;
    std::string path;  // where the archive is (saved or unchanged), or was to go
    SaveResult save;
};

// Stores the archive as `name` in `folder`: a file that already holds the same bytes is left
// alone (unchanged); a file with other content is kept and the archive goes to the next free
// name NAME-1.dtf, NAME-2.dtf, ... unless `force`, which replaces it.
StoreOutcome StoreArchive(const LoggerImage& image, const std::string& folder,
                          const std::string& name, bool force);

}  // namespace vs
