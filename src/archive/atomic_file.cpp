#include "archive/atomic_file.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "archive/file_io.h"

namespace vs {

namespace {

std::atomic<const char*> temporaryInProgress{nullptr};

// Publishes the temporary file's name for the lifetime of the write.
class TemporaryFileNotice {
public:
    explicit TemporaryFileNotice(const std::string& temp) { temporaryInProgress = temp.c_str(); }
    ~TemporaryFileNotice() { temporaryInProgress = nullptr; }
    TemporaryFileNotice(const TemporaryFileNotice&) = delete;
    TemporaryFileNotice& operator=(const TemporaryFileNotice&) = delete;
};

SaveResult Failure(int error) {
    SaveResult result;
    result.error = FileErrorFromErrno(error);
    result.systemError = error;
    return result;
}

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// The permissions a plain create would give: 0666 less the process's umask, read from
// /proc so that no other thread sees a changed umask.
mode_t NewFileMode() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            const mode_t mask = static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
            return 0666 & ~mask;
        }
    }
    return 0644;
}

// ".NAME.XXXXXX" in the target's folder, with NAME cut short where the whole would be longer
// than the folder's file systems takes (a name of 248 bytes and more), at a character's start.
std::string TemporaryName(const std::string& folder, const std::string& base) {
    static constexpr std::string_view kSuffix = ".XXXXXX";
    long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    if (longest <= 0)
        longest = NAME_MAX;
    const std::size_t room = static_cast<std::size_t>(longest) - 1 - kSuffix.size();
    std::size_t length = std::min(base.size(), room);
    while (length > 0 && length < base.size() &&
           (static_cast<unsigned char>(base[length]) & 0xC0) == 0x80)
        --length;
    return folder + "/." + base.substr(0, length) + std::string(kSuffix);
}

// Moves the finished temporary file to `path` without replacing anything there.
int LinkWithoutReplacing(const std::string& temp, const std::string& path) {
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
    // File systems without the no-replace rename: a hard link refuses an existing name too.
    if (::link(temp.c_str(), path.c_str()) == 0) {
        ::unlink(temp.c_str());
        return 0;
    }
    if (errno == EEXIST)
        return EEXIST;
    // No hard links either (FAT media): check, then rename.
    struct stat existing {};
    if (::lstat(path.c_str(), &existing) == 0)
        return EEXIST;
    return ::rename(temp.c_str(), path.c_str()) == 0 ? 0 : errno;
}

}  // namespace

SaveResult WriteFileAtomically(const std::string& path, const std::uint8_t* bytes,
                               std::size_t length, Overwrite overwrite, Durability durability) {
    const auto slash = path.rfind('/');
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (base.empty())
        return Failure(EISDIR);
    std::string temp = TemporaryName(FolderOf(path), base);
    const TemporaryFileNotice notice(temp);
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return Failure(errno);

    int error = 0;
    (void)::fchmod(fd, NewFileMode());  // mkostemp's 0600 would hide the file from the group
    bool ok = WriteAll(fd, bytes, length, error);
    if (ok && durability == Durability::kSynced && ::fsync(fd) != 0) {
        error = errno;
        ok = false;
    }
    struct stat written {};
    const bool lengthKnown = ok && ::fstat(fd, &written) == 0;
    if (::close(fd) != 0 && ok) {
        error = errno;
        ok = false;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return Failure(error);
    }
    if (lengthKnown && static_cast<std::size_t>(written.st_size) != length) {
        // Never put a file of the wrong length in place of what was there.
        ::unlink(temp.c_str());
        SaveResult result;
        result.lengthMismatch = true;
        return result;
    }

    if (overwrite == Overwrite::kReplace) {
        if (::rename(temp.c_str(), path.c_str()) != 0)
            error = errno;
    } else {
        error = LinkWithoutReplacing(temp, path);
    }
    if (error != 0) {
        ::unlink(temp.c_str());
        return Failure(error);
    }
    if (durability == Durability::kUnsynced)
        return {};
    // Make the new name durable too.
    const int folder = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return {};
}

std::string FollowLinks(std::string path) {
    for (int hop = 0; hop < 40; ++hop) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return path;
        char target[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
        if (n < 0 || static_cast<std::size_t>(n) >= sizeof target)
            return path;
        const std::string link(target, static_cast<std::size_t>(n));
        const std::filesystem::path folder = std::filesystem::path(path).parent_path();
        path = link.front() == '/' || folder.empty() ? link : (folder / link).string();
    }
    return path;  // a loop of links: opening it will say so
}

const char* TemporaryFileInProgress() {
    return temporaryInProgress.load();
}

}  // namespace vs
