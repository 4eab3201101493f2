// SHA-256 of an archive's bytes and of a file, as 64 lower-case hexadecimal digits: the proof
// that a file in a folder holds exactly the bytes that the library recorded for it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vs {

inline constexpr std::size_t kSha256TextLength = 64;

// Empty only if the digest could not be computed at all (no memory).
std::string Sha256Text(std::span<const std::uint8_t> bytes);

struct FileDigest {
    std::string sha256;        // empty when the file could not be read
    std::uint64_t length = 0;  // the file's length
    bool Ok() const { return !sha256.empty(); }
};

// The digest of a regular file that is no longer than the longest archive. Anything else (a
// folder, a device, a FIFO, a file longer than any archive, one that cannot be read) cannot
// be a recorded archive and gives no digest; nothing is read from it but what fits an archive.
FileDigest Sha256OfArchiveFile(const std::string& path);

}  // namespace vs
