/*
 * Repeats the system's read and write calls until the request is done, the file ends, or an error
 * other than an interruption comes.
 */
#include "archive/file_io.h"

#include <unistd.h>

#include <cerrno>

namespace vs {

bool ReadUpTo(int fd, std::size_t limit, std::vector<std::uint8_t>& bytes) {
    // Sized to the limit first so that read can store straight into it; after an error it keeps
    // that size, filled or not.
    bytes.resize(limit);
    std::size_t filled = 0;
    while (filled < limit) {
        const ssize_t n = ::read(fd, bytes.data() + filled, limit - filled);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            break;
        filled += static_cast<std::size_t>(n);
    }
    bytes.resize(filled);
    return true;
}

// Success leaves `error` untouched, so a caller that tests it must set it to 0 first.
bool WriteAll(int fd, const std::uint8_t* bytes, std::size_t length, int& error) {
    while (length > 0) {
        const ssize_t n = ::write(fd, bytes, length);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        if (n == 0) {
            error = ENOSPC;
            return false;
        }
        bytes += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace vs
