// A logger's deployments as the library knows them: for each one, the copies to build its
// record from, read back from their files and proven to be the bytes that were recorded.
//
// The best copy of a deployment is the longest one (the one whose last sample is the latest,
// then the one with the most samples, then the fully checked and the newer one) whose file
// is still there with its recorded SHA-256 and holds a valid archive. Copies of a ring that
// wraps come along after it: each may hold samples that the ring has overwritten since.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "archive/logger_series.h"
#include "image/logger_image.h"
#include "library/archive_library.h"
#include "library/recorded_file.h"

namespace vs {

struct RecordedCopy {
    ArchiveRecord record;
    std::unique_ptr<LoggerImage> image;  // the file's archive, set when its bytes are proven
};

// Reads the record's file and proves that it holds the recorded bytes: kUnchanged with
// `copy.image` set, else kMissing or kChanged (another length, other bytes, or no archive).
// One read does both, so that the image is the bytes that were compared.
RecordedFileState ReadRecordedCopy(const ArchiveRecord& record, RecordedCopy& copy);

struct RecordedDeployment {
    std::vector<RecordedCopy> copies;  // the best first
};

// A copy that could not be used, and why: for the front ends to tell the user.
struct UnusableCopy {
    ArchiveRecord record;
    RecordedFileState state = RecordedFileState::kChanged;
};

struct LoggerRecord {
    std::vector<RecordedDeployment> deployments;  // in the library's order, newest first
    std::vector<UnusableCopy> unusable;           // files gone or changed that were passed over
};

// Every recorded deployment of logger `serial` with a sample between `from` and `to` (Unix
// times, both included; unset ends are open). A deployment none of whose files holds its
// recorded bytes any more is left out and its copies listed as unusable.
LibraryStatus RecordedDeployments(ArchiveLibrary& library, std::uint32_t serial,
                                  std::optional<std::int64_t> from, std::optional<std::int64_t> to,
                                  LoggerRecord& out);

// The copies of the record for BuildLoggerSeries, with how each was checked and its file. They
// refer to the record's images.
std::vector<SeriesCopy> SeriesCopiesOf(const LoggerRecord& record);

}  // namespace vs
