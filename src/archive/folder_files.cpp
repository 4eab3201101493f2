/*
 * Opens files in a folder that may hold anything, and finds the archives in it that start with a
 * given header. Reading and comparing share one opener, which accepts regular files only and hands
 * over a descriptor that its caller closes. FolderArchives works in two passes: the constructor
 * keeps the path and first bytes of each file that could be an archive, and Candidates later reads
 * in full only those whose kept bytes match. A file can change between the passes, so the second
 * one checks size and header again.
 */
#include "archive/folder_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "archive/archive_file.h"
#include "archive/file_error.h"
#include "archive/file_io.h"

namespace vs {

namespace {

// Opens `path` only if it names a regular file; O_NONBLOCK so that a FIFO swapped in between
// the look and the open cannot hold us, and the open descriptor is checked once more.
int OpenRegular(const std::string& path, std::uint64_t& size) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return -1;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    // The size comes from the open descriptor, so it belongs to the file that will be read even if
    // the name was replaced after the first look.
    size = static_cast<std::uint64_t>(info.st_size);
    return fd;
}

}  // namespace

bool CheckOutputFolder(const std::string& folder, std::string& message) {
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0) {
        message = errno == ENOENT ? "the output folder " + folder + " does not exist"
                                  : FileErrorText(FileErrorFromErrno(errno), folder);
        return false;
    }
    if (!S_ISDIR(status.st_mode)) {
        message = folder + " is not a folder";
        return false;
    }
    // Creating a file in a folder takes both write and search permission on it.
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        message = FileErrorText(FileErrorFromErrno(errno), folder);
        return false;
    }
    return true;
}

bool ReadRegularFile(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& out,
                     std::uint64_t& size) {
    const int fd = OpenRegular(path, size);
    if (fd < 0)
        return false;
    const bool ok = ReadUpTo(fd, limit, out);
    ::close(fd);
    return ok;
}

bool HoldsExactly(const std::string& path, const std::uint8_t* bytes, std::size_t length) {
    std::uint64_t size = 0;
    const int fd = OpenRegular(path, size);
    if (fd < 0)
        return false;
    std::vector<std::uint8_t> content;
    // Asking for one byte more than expected shows a file that grew after its size was taken. The
    // length test must come before std::equal, which would otherwise read past the end of `bytes`.
    const bool same = size == length && ReadUpTo(fd, length + 1, content) &&
                      content.size() == length && std::equal(content.begin(), content.end(), bytes);
    ::close(fd);
    return same;
}

FolderArchives::FolderArchives(const std::string& folder) {
    std::error_code error;
    // With an error code the iterator does not throw: a folder that cannot be listed leaves the
    // list empty, and a later error ends the loop with the entries found so far.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        Entry entry{it->path().string(), {}};
        std::uint64_t size = 0;
        if (!ReadRegularFile(entry.path, kHeaderCompared, entry.head, size))
            continue;
        // Each kept head therefore has exactly kHeaderCompared bytes, which the comparisons in
        // Candidates rely on.
        if (size > kMaxArchiveFile || entry.head.size() < kHeaderCompared)
            continue;
        entries_.push_back(std::move(entry));
    }
    std::sort(entries_.begin(), entries_.end(),
              [](const Entry& a, const Entry& b) { return a.path < b.path; });
}

std::vector<FolderArchives::Candidate> FolderArchives::Candidates(const LoggerImage& header) const {
    std::vector<Candidate> found;
    const std::uint8_t* head = header.HeaderCopy();
    for (const Entry& entry : entries_) {
        if (!std::equal(entry.head.begin(), entry.head.end(), head))
            continue;
        Candidate candidate{entry.path, {}, nullptr};
        std::uint64_t size = 0;
        // The minimum size is tested before the heads are compared, since that comparison reads
        // kHeaderCompared bytes from the new content.
        if (!ReadRegularFile(entry.path, kMaxArchiveFile + 1, candidate.bytes, size) ||
            candidate.bytes.size() > kMaxArchiveFile || candidate.bytes.size() < kHeaderCompared ||
            !std::equal(entry.head.begin(), entry.head.end(), candidate.bytes.begin()))
            continue;
        candidate.image = std::make_unique<LoggerImage>();
        if (candidate.image->LoadImage(candidate.bytes.data(), candidate.bytes.size()) != rc::kOk)
            continue;
        found.push_back(std::move(candidate));
    }
    return found;
}

}  // namespace vs
