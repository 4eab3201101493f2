/*
 * Turns the port option into a resolved port and runs the one line trace of the process.
 * StartLineTrace checks and opens the trace file and keeps its record in a static. ReadPortOption
 * then hands that record to the ports it resolves, so a trace has to be started before the port is
 * read. Refusals are printed to stderr and come back as false.
 */
#include "cli/logger_contact.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include <CLI/CLI.hpp>

#include "archive/archive_file.h"
#include "archive/file_error.h"
#include "cli/terminal_text.h"
#include "core/own_terminal.h"
#include "link/line_trace.h"

namespace vs::cli {

namespace {

struct Trace {
    std::string path;
    std::shared_ptr<LineTrace> record;
};

Trace& CurrentTrace() {
    static Trace trace;
    return trace;
}

// Gives back false so that a caller can print the reason and fail in one return statement.
bool RefuseTrace(const std::string& message) {
    std::fprintf(stderr, "vaultscan: --trace: %s\n", PrintableText(message).c_str());
    return false;
}

}  // namespace

void AddPortOption(CLI::App& command, std::string& port) {
    command
        .add_option("PORT,-p,--port", port,
                    "COM1 to COM9, 1 to 9 (ttyS0 to ttyS8), or a device path such as "
                    "/dev/ttyUSB0")
        ->required()
        ->type_name("PORT");
}

bool TalksToLogger(const CLI::App& command) {
    return command.get_option_no_throw("--port") != nullptr;
}

bool ReadPortOption(const std::string& text, ResolvedPort& port) {
    std::string message;
    if (!ResolvePortName(text, port, message)) {
        std::fprintf(stderr, "vaultscan: --port: %s\n", PrintableText(message).c_str());
        return false;
    }
    if (const Trace& trace = CurrentTrace(); trace.record)
        TracePorts(port.ports, trace.record);
    return true;
}

bool StartLineTrace(const std::string& path) {
    // Folders pass this test because they get a message of their own below.
    const auto refused = [&path](const struct stat& node) {
        return !S_ISREG(node.st_mode) && !S_ISDIR(node.st_mode) && !TakesOutputInPlace(node);
    };
    const std::string device = path +
                               " is a device; a trace goes only to a file, a FIFO, "
                               "/dev/null or this terminal";
    struct stat existing {};
    // These checks have to come before the open, whose O_TRUNC would already have emptied an
    // existing file. A path that stat cannot reach skips them and is left to open.
    if (::stat(path.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode))
            return RefuseTrace(path + " is a folder");
        if (refused(existing))
            return RefuseTrace(device);
        if (S_ISREG(existing.st_mode) && ReadArchiveFile(path).image != nullptr)
            return RefuseTrace(path + " holds an archive (.dtf), which a trace never replaces");
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
    // Checked again on what was opened, in case the name now leads elsewhere.
    if (fd >= 0 && (::fstat(fd, &existing) != 0 || refused(existing))) {
        ::close(fd);
        return RefuseTrace(device);
    }
    std::FILE* file = fd >= 0 ? ::fdopen(fd, "w") : nullptr;
    if (file == nullptr) {
        // Saved first because close may overwrite errno, which here comes from open or from
        // fdopen, whichever failed.
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        return RefuseTrace(FileAccessMessage(error, path));
    }
    CurrentTrace() = {path, std::make_shared<LineTrace>(file)};
    return true;
}

bool FinishLineTrace() {
    Trace& trace = CurrentTrace();
    if (!trace.record)
        return true;
    const bool written = trace.record->Finish();
    if (!written)
        RefuseTrace("cannot write " + trace.path);
    return written;
}

}  // namespace vs::cli
