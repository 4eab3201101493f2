/*
 * Compares a recorded file with what now stands at its path, cheapest question first: presence,
 * then kind and length, then the hash of the content.
 */
#include "library/recorded_file.h"

#include <sys/stat.h>

#include <cerrno>

#include "library/file_digest.h"

namespace vs {

RecordedFileState StateOfRecordedFile(const ArchiveRecord& record) {
    struct stat info {};
    // ENOTDIR means that a parent in the path is no directory, so the file is gone too. Another
    // failure, such as denied access, does not prove that and counts as changed.
    if (::stat(record.path.c_str(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? RecordedFileState::kMissing
                                                   : RecordedFileState::kChanged;
    // The length is asked first: most changed files give themselves away without a read.
    if (!S_ISREG(info.st_mode) || static_cast<std::uint64_t>(info.st_size) != record.fileLength)
        return RecordedFileState::kChanged;
    const FileDigest digest = Sha256OfArchiveFile(record.path);
    return digest.Ok() && digest.sha256 == record.sha256 ? RecordedFileState::kUnchanged
                                                         : RecordedFileState::kChanged;
}

}  // namespace vs
