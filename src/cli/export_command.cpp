#include "cli/export_command.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>

#include "archive/archive_export.h"
#include "archive/archive_file.h"
#include "archive/atomic_file.h"
#include "archive/file_io.h"
#include "cli/info_command.h"
#include "cli/terminal_text.h"

namespace vs::cli {

namespace {

ExitStatus Fail(const std::string& message) {
    std::fprintf(stderr, "vaultscan: %s\n", PrintableText(message).c_str());
    return kExitFile;
}

ExitStatus WriteToStdout(const std::string& text) {
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    if (!written || std::fflush(stdout) != 0)
        return Fail(std::string("cannot write to standard output: ") + std::strerror(errno));
    return kExitOk;
}

bool WriteAll(int fd, const std::string& text) {
    int error = 0;
    if (vs::WriteAll(fd, reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), error))
        return true;
    errno = error;
    return false;
}

// The file a path ends at once its symbolic links are followed, whether that file exists or
// not: the export replaces the link's target, never the link.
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

// The export goes to a temporary file beside the target, which is renamed over it once it is
// complete: a reader never sees half a file and a failed export leaves the old one. Unlike a
// .dtf file the export can be made again from its archive, so it is not flushed to the disk
// first; that keeps a large export fast.
ExitStatus ReplaceAtomically(const std::string& path, const std::string& text) {
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    int fd = -1;
    std::string temp;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temp = folder + (slash == std::string::npos ? "/." : ".") + base + "." +
               std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".tmp";
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    int error = 0;
    if (fd < 0) {
        error = errno;
    } else {
        if (!WriteAll(fd, text))
            error = errno;
        if (::close(fd) != 0 && error == 0)
            error = errno;
        if (error == 0 && ::rename(temp.c_str(), path.c_str()) != 0)
            error = errno;
        if (error != 0)
            ::unlink(temp.c_str());
    }
    return error != 0 ? Fail(FileAccessMessage(error, path)) : kExitOk;
}

// An output that is no regular file (a FIFO, a terminal, /dev/stdout on a pipe) is written
// as it is: replacing it would put a plain file where the node was.
ExitStatus WriteInPlace(const std::string& path, const std::string& text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return Fail(FileAccessMessage(errno, path));
    int error = WriteAll(fd, text) ? 0 : errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    return error != 0 ? Fail(FileAccessMessage(error, path)) : kExitOk;
}

// Writes the export of `input` to `output`, which must not be an archive: neither the input
// itself (whatever name it goes by) nor any other valid .dtf file.
ExitStatus WriteExport(const std::string& input, const std::string& output,
                       const std::string& text) {
    struct stat existing {};
    if (::stat(output.c_str(), &existing) != 0)
        return ReplaceAtomically(FollowLinks(output), text);
    struct stat source {};
    if (::stat(input.c_str(), &source) == 0 && source.st_dev == existing.st_dev &&
        source.st_ino == existing.st_ino) {
        return Fail(output + " is the archive being exported; nothing was written");
    }
    if (S_ISDIR(existing.st_mode))
        return Fail(output + " is a folder");
    if (!S_ISREG(existing.st_mode))
        return WriteInPlace(output, text);
    if (ReadArchiveFile(output).image != nullptr)
        return Fail(output + " holds an archive (.dtf), which an export never replaces");
    return ReplaceAtomically(FollowLinks(output), text);
}

// Names of the standard output. Replacing the file behind one of them would destroy what the
// caller collects there (a log opened for appending, say); the export is added to it.
bool IsStandardOutput(const std::string& path) {
    return path.empty() || path == "-" || path == "/dev/stdout" || path == "/dev/fd/1" ||
           path == "/proc/self/fd/1";
}

ExitStatus ExportOne(const ExportOptions& options, const std::string& input,
                     const std::string& output) {
    const ArchiveFile file = ReadArchiveFile(input);
    if (file.error != ArchiveFileError::kNone) {
        std::fprintf(stderr, "vaultscan: %s\n", PrintableText(file.message).c_str());
        return ExitStatusOf(file.error);
    }
    PrintArchiveNotes(input, *file.image);
    const TimeBase times = options.utc ? TimeBase::kUtc : TimeBase::kLocal;
    std::string text;
    if (options.format == ExportFormat::kJson) {
        ExportJson(*file.image, ArchiveInfoJson(input, file, times), text, times);
    } else {
        ExportCsv(*file.image, text, times);
    }
    if (IsStandardOutput(output))
        return WriteToStdout(text);
    return WriteExport(input, output, text);
}

bool IsFolder(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

ExitStatus RunExport(const ExportOptions& options) {
    if (options.files.size() == 1 && !IsFolder(options.output))
        return ExportOne(options, options.files[0], options.output);

    if (IsStandardOutput(options.output)) {
        std::fprintf(stderr, "vaultscan export: several files need an output folder (-o FOLDER)\n");
        return kExitUsage;
    }
    if (!IsFolder(options.output)) {
        struct stat status {};
        return Fail(::stat(options.output.c_str(), &status) == 0
                        ? options.output + " is not a folder"
                        : "the output folder " + options.output + " does not exist");
    }
    // FOLDER/NAME.csv for each NAME.dtf; two inputs of the same name would give one output.
    const char* extension = options.format == ExportFormat::kJson ? ".json" : ".csv";
    std::set<std::string> written;
    ExitStatus worst = kExitOk;
    for (const std::string& input : options.files) {
        const std::string output =
            (std::filesystem::path(options.output) /
             std::filesystem::path(input).filename().replace_extension(extension))
                .string();
        ExitStatus status = kExitOk;
        if (!written.insert(output).second) {
            status = Fail(output + " was already written from another file of the same name; " +
                          input + " was not exported");
        } else {
            status = ExportOne(options, input, output);
        }
        worst = std::max(worst, status);
    }
    return worst;
}

}  // namespace vs::cli
