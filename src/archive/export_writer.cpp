#include "archive/export_writer.h"

#include <fcntl.h>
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
#include "archive/file_error.h"
#include "archive/file_io.h"
#include "core/own_terminal.h"

namespace vs {

namespace {

ExportResult NotWritten(std::string message) {
    return {ExportProblem::kNotWritten, std::move(message)};
}

// Straight to the descriptor, after whatever the buffer holds: a failure is this export's to
// report, and leaves no error behind in the stream for the caller to find again.
ExportResult WriteToStdout(std::string_view bytes) {
    int error = 0;
    if (std::fflush(stdout) != 0) {
        error = errno;
    } else {
        WriteAll(STDOUT_FILENO, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                 error);
    }
    if (error != 0)
        return NotWritten(std::string("cannot write to standard output: ") + std::strerror(error));
    return {};
}

// The export is not flushed to the disk before it takes the target's place: unlike an
// archive it can be made again, and a large export stays fast.
ExportResult ReplaceAtomically(const std::string& path, std::string_view bytes) {
    const SaveResult saved =
        WriteFileAtomically(path, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                            Overwrite::kReplace, Durability::kUnsynced);
    if (saved.lengthMismatch)
        return NotWritten(std::string(kLengthProblemText) + ": " + path);
    if (!saved.Ok())
        return NotWritten(FileAccessMessage(saved.systemError, path));
    return {};
}

ExportResult RefusedDevice(const std::string& path) {
    return NotWritten(path +
                      " is a device; an export goes only to a file, a folder, a FIFO, /dev/null "
                      "or this terminal");
}

// An output that is no regular file (a FIFO, a terminal, /dev/stdout on a pipe) is written
// as it is: replacing it would put a plain file where the node was.
ExportResult WriteInPlace(const std::string& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return NotWritten(FileAccessMessage(errno, path));
    // Checked again on what was opened, in case the name now leads elsewhere.
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !TakesOutputInPlace(opened)) {
        ::close(fd);
        return RefusedDevice(path);
    }
    int error = 0;
    WriteAll(fd, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), error);
    if (::close(fd) != 0 && error == 0)
        error = errno;
    return error != 0 ? NotWritten(FileAccessMessage(error, path)) : ExportResult{};
}

bool IsFolder(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

ExportResult ExportOne(const ExportRequest& request, const std::string& input,
                       const std::string& output) {
    const ArchiveFile file = ReadArchiveFile(input);
    if (file.error != ArchiveFileError::kNone) {
        return {file.error == ArchiveFileError::kNotArchive ? ExportProblem::kNotArchive
                                                            : ExportProblem::kUnreadable,
                file.message};
    }
    if (request.read)
        request.read(input, *file.image);
    std::string text;
    if (request.format == ExportFormat::kJson) {
        ExportJson(*file.image, ArchiveInfoJson(input, file, request.times), text, request.times);
    } else {
        ExportCsv(*file.image, text, request.times);
    }
    return WriteExport(input, output, text);
}

}  // namespace

bool IsStandardOutput(const std::string& path) {
    return path.empty() || path == "-" || path == "/dev/stdout" || path == "/dev/fd/1" ||
           path == "/proc/self/fd/1";
}

ExportResult WriteExport(const std::string& archive, const std::string& output,
                         std::string_view bytes) {
    if (IsStandardOutput(output))
        return WriteToStdout(bytes);
    struct stat existing {};
    if (::stat(output.c_str(), &existing) != 0) {
        // Only a name that leads nowhere yet is a new file; a loop of symbolic links, or a
        // folder on the way that is not one, is an error to report, not a name to replace.
        if (errno == ELOOP)
            return NotWritten(FileAccessMessage(errno, output) +
                              " (too many levels of symbolic links)");
        if (errno != ENOENT)
            return NotWritten(FileAccessMessage(errno, output));
        return ReplaceAtomically(FollowLinks(output), bytes);
    }
    struct stat source {};
    if (!archive.empty() && ::stat(archive.c_str(), &source) == 0 &&
        source.st_dev == existing.st_dev && source.st_ino == existing.st_ino) {
        return NotWritten(output + " is the archive being exported; nothing was written");
    }
    if (S_ISDIR(existing.st_mode))
        return NotWritten(output + " is a folder");
    if (!S_ISREG(existing.st_mode))
        return TakesOutputInPlace(existing) ? WriteInPlace(output, bytes) : RefusedDevice(output);
    if (ReadArchiveFile(output).image != nullptr)
        return NotWritten(output + " holds an archive (.dtf), which an export never replaces");
    return ReplaceAtomically(FollowLinks(output), bytes);
}

std::vector<ExportResult> ExportArchiveFiles(const ExportRequest& request) {
    std::vector<ExportResult> problems;
    const auto note = [&](ExportResult result) {
        if (result.problem == ExportProblem::kNone)
            return;
        if (request.problem)
            request.problem(result);
        problems.push_back(std::move(result));
    };
    if (request.files.size() == 1 && !IsFolder(request.output)) {
        note(ExportOne(request, request.files[0], request.output));
        return problems;
    }
    if (IsStandardOutput(request.output)) {
        note({ExportProblem::kNeedsFolder, "several files need an output folder"});
        return problems;
    }
    if (!IsFolder(request.output)) {
        struct stat status {};
        note(NotWritten(::stat(request.output.c_str(), &status) == 0
                            ? request.output + " is not a folder"
                            : "the output folder " + request.output + " does not exist"));
        return problems;
    }
    // FOLDER/NAME.csv for each NAME.dtf; two inputs of the same name would give one output.
    const char* extension = request.format == ExportFormat::kJson ? ".json" : ".csv";
    std::set<std::string> written;
    for (const std::string& input : request.files) {
        const std::string output =
            (std::filesystem::path(request.output) /
             std::filesystem::path(input).filename().replace_extension(extension))
                .string();
        if (!written.insert(output).second) {
            note(NotWritten(output + " was already written from another file of the same name; " +
                            input + " was not exported"));
        } else {
            note(ExportOne(request, input, output));
        }
    }
    return problems;
}

}  // namespace vs
