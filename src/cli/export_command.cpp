#include "cli/export_command.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/info_command.h"
#include "cli/terminal_text.h"
#include "workflow/archive_export.h"
#include "workflow/archive_file.h"
#include "workflow/archive_saving.h"

namespace vs::cli {

namespace {

ExitStatus WriteToStdout(const std::string& text) {
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    if (!written || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "vaultscan: cannot write to standard output: %s\n",
                     std::strerror(errno));
        return kExitFile;
    }
    return kExitOk;
}

bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The export goes to a temporary file beside the target, which is renamed over it once it is
// complete: a reader never sees half a file and a failed export leaves the old one. Unlike a
// .dtf file the export can be made again from its archive, so it is not flushed to the disk
// first; that keeps a large export fast.
ExitStatus WriteOutputFile(const std::string& path, const std::string& text) {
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
    if (error != 0) {
        std::fprintf(stderr, "vaultscan: %s\n",
                     PrintableText(FileErrorText(FileErrorFromErrno(error), path)).c_str());
        return kExitFile;
    }
    return kExitOk;
}

}  // namespace

ExitStatus RunExport(const ExportOptions& options) {
    const ArchiveFile file = ReadArchiveFile(options.file);
    if (file.error != ArchiveFileError::kNone) {
        std::fprintf(stderr, "vaultscan: %s\n", PrintableText(file.message).c_str());
        return ExitStatusOf(file.error);
    }
    std::string text;
    if (options.format == ExportFormat::kJson) {
        ExportJson(*file.image, ArchiveInfoJson(options.file, file.fileSize, *file.image), text);
    } else {
        ExportCsv(*file.image, text);
    }
    if (options.output.empty() || options.output == "-")
        return WriteToStdout(text);

    return WriteOutputFile(options.output, text);
}

}  // namespace vs::cli
