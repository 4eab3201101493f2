#include "cli/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vs::cli {

bool StandardOutputWritten() {
    static bool reported = false;
    // A write that failed before (through std::cout) left its errno, the best word there is
    // when the flush itself has nothing left to write.
    const int before = errno;
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    const int error = flushed ? before : errno;
    if (flushed && !std::ferror(stdout))
        return true;
    if (!reported) {
        if (error != 0) {
            std::fprintf(stderr, "vaultscan: cannot write to standard output: %s\n",
                         std::strerror(error));
        } else {
            std::fprintf(stderr, "vaultscan: cannot write to standard output\n");
        }
    }
    reported = true;
    return false;
}

}  // namespace vs::cli
