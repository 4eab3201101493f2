/*
 * Collects the facts that describe a benchmark run from system calls, /proc, compiler macros and
 * git. The probes share no state and can be called in any order. None reports an error: what
 * cannot be found out stays empty, zero or "unknown".
 */
#include "machine_info.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace vs::bench {

namespace {

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    const auto last = text.find_last_not_of(" \t\r\n");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

// The file repeats the model for each processor, so the first match is enough. Some architectures
// have no such line and give "unknown".
std::string CpuModel() {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("model name", 0) == 0) {
            const auto colon = line.find(':');
            if (colon != std::string::npos)
                return Trim(line.substr(colon + 1));
        }
    }
    return "unknown";
}

}  // namespace

MachineInfo ReadMachineInfo() {
    MachineInfo info;
    // sysconf returns -1 on failure, which must not become a huge unsigned count; 0 stands for not
    // known.
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    info.processors = online > 0 ? static_cast<unsigned>(online) : 0;
    info.cpuModel = CpuModel();
    utsname name{};
    if (::uname(&name) == 0) {
        info.kernel = std::string(name.sysname) + " " + name.release;
    }
#if defined(__clang__)
    // clang defines __GNUC__ as well, so it has to be tested first.
    info.compiler = "clang " __clang_version__;
#elif defined(__GNUC__)
    info.compiler = "GCC " __VERSION__;
#else
    info.compiler = "unknown";
#endif
#ifdef VAULTSCAN_BUILD_TYPE
    info.buildType = VAULTSCAN_BUILD_TYPE;
#endif
    return info;
}

namespace {

// The exit status is dropped, so callers see a failed command as one without output. Lines longer
// than the buffer arrive in pieces and are joined again.
std::string CommandOutput(const std::string& command) {
    std::string output;
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
            output += buffer;
        ::pclose(pipe);
    }
    return output;
}

}  // namespace

std::string SourceRevision(const std::string& sourceDir) {
    const std::string git = "git -C '" + sourceDir + "' ";
    const std::string commit = Trim(CommandOutput(git + "rev-parse --short HEAD 2>/dev/null"));
    if (commit.empty())
        return {};
    // Only tracked files under src count as changes; an edit in bench or a new file leaves the
    // plain commit.
    const std::string changes =
        CommandOutput(git + "status --porcelain --untracked-files=no -- src 2>/dev/null");
    return changes.empty() ? commit : commit + " with local changes in src/";
}

std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

}  // namespace vs::bench
