/*
 * Groups the library's records into deployments, ranks the copies of each, and keeps those whose
 * files still hold the recorded bytes. RecordedDeployments lists the matching records, sorts each
 * group with BetterCopy and has ReadRecordedCopy load and prove one copy after another; what fails
 * goes to the unusable list. SeriesCopiesOf then flattens the result into plain pointers to the
 * loaded images, so the LoggerRecord must outlive what it returns.
 */
#include "library/recorded_deployments.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "archive/archive_file.h"
#include "archive/deployment_identity.h"
#include "image/header_layout.h"
#include "library/file_digest.h"

namespace vs {

namespace {

// Longest first: the latest last sample, then the most samples, then every byte checked,
// then the newer save.
bool BetterCopy(const ArchiveRecord& a, const ArchiveRecord& b) {
    // The first field that differs decides: a copy ending at 200 with 10 points goes before one
    // ending at 100 with 50.
    if (a.endTime != b.endTime)
        return a.endTime > b.endTime;
    if (a.points != b.points)
        return a.points > b.points;
    if (IsFullyChecked(a.check) != IsFullyChecked(b.check))
        return IsFullyChecked(a.check);
    // Equal times give false both ways round, as the strict order of a sort requires.
    return a.savedAt > b.savedAt;
}

bool RecordsRing(const ArchiveRecord& record) {
    return (record.header[header::kChannelEnable] & header::kWrapModeBit) != 0;
}

}  // namespace

RecordedFileState ReadRecordedCopy(const ArchiveRecord& record, RecordedCopy& copy) {
    copy.record = record;
    copy.image.reset();
    struct stat status {};
    // Asked before the read, so that a file that is gone can be told from one that no longer
    // matches.
    if (::stat(record.path.c_str(), &status) != 0)
        return errno == ENOENT || errno == ENOTDIR ? RecordedFileState::kMissing
                                                   : RecordedFileState::kChanged;
    ArchiveFile file = ReadArchiveFile(record.path);
    if (file.image == nullptr || file.fileSize != record.fileLength)
        return RecordedFileState::kChanged;
    const LoggerImage& image = *file.image;
    // The smaller of the two keeps the hash inside the image's own bytes.
    const std::size_t length = std::min<std::size_t>(image.UsedLength(), image.DataSize());
    if (length != record.fileLength || Sha256Text({image.Data(), length}) != record.sha256)
        return RecordedFileState::kChanged;
    copy.image = std::move(file.image);
    return RecordedFileState::kUnchanged;
}

LibraryStatus RecordedDeployments(ArchiveLibrary& library, std::uint32_t serial,
                                  std::optional<std::int64_t> from, std::optional<std::int64_t> to,
                                  LoggerRecord& out) {
    out = {};
    RecordFilter filter;
    filter.serial = serial;
    filter.from = from;
    filter.to = to;
    std::vector<ArchiveRecord> records;
    if (LibraryStatus status = library.List(filter, records); !status.Ok())
        return status;

    // The copies of each deployment, in the library's order of deployments.
    std::vector<std::vector<ArchiveRecord>> groups;
    for (ArchiveRecord& record : records) {
        auto same = std::find_if(groups.begin(), groups.end(), [&](const auto& group) {
            return SameDeployment(group.front().header, record.header);
        });
        // The new group gets its first record just below, so front() above never meets an empty
        // group.
        if (same == groups.end())
            same = groups.insert(groups.end(), std::vector<ArchiveRecord>{});
        same->push_back(std::move(record));
    }

    for (std::vector<ArchiveRecord>& group : groups) {
        // Stable, so that copies equal in all four fields stay in the library's order.
        std::stable_sort(group.begin(), group.end(), BetterCopy);
        RecordedDeployment deployment;
        // Files are read best first. Without a wrapping ring, reading stops at the first proven
        // copy: if the first file is missing it is listed as unusable and the second is tried,
        // while copies after the proven one are neither read nor listed.
        for (const ArchiveRecord& record : group) {
            // Of a deployment that does not wrap, the best copy holds every other one.
            if (!deployment.copies.empty() && !RecordsRing(record))
                break;
            RecordedCopy copy;
            const RecordedFileState state = ReadRecordedCopy(record, copy);
            if (state == RecordedFileState::kUnchanged) {
                deployment.copies.push_back(std::move(copy));
            } else {
                out.unusable.push_back({record, state});
            }
        }
        if (!deployment.copies.empty())
            out.deployments.push_back(std::move(deployment));
    }
    return {};
}

std::vector<SeriesCopy> SeriesCopiesOf(const LoggerRecord& record) {
    std::vector<SeriesCopy> copies;
    for (const RecordedDeployment& deployment : record.deployments) {
        for (const RecordedCopy& copy : deployment.copies) {
            copies.push_back({copy.image.get(), std::string(CopyCheckText(copy.record.check)),
                              copy.record.path});
        }
    }
    return copies;
}

}  // namespace vs
