// Whether the file a record names is still the file that was recorded: for listings that mark
// files which are gone or changed, and for a check of the whole library.
#pragma once

#include "library/archive_record.h"

namespace vs {

enum class RecordedFileState {
    kUnchanged,  // a regular file with the recorded length and SHA-256
    kChanged,    // something else stands at the path, or it cannot be read
    kMissing,    // nothing stands at the path
};

RecordedFileState StateOfRecordedFile(const ArchiveRecord& record);

}  // namespace vs
