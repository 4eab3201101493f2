// Looking at what already stands in an output folder without being caught by it. A name may
// hold anything: a FIFO (opening it would wait for a writer for ever), a device (/dev/zero
// never ends), a folder, a link to any of these, or a huge file. Only regular files are
// opened, without blocking, and never read past what the caller needs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "image/header_layout.h"
#include "image/logger_image.h"

namespace vs {

// Reads at most `limit` bytes of `path` into `out` when it is a regular file (after following
// symbolic links); `size` is the file's size. False for anything else, or when it cannot be
// read.
bool ReadRegularFile(const std::string& path, std::size_t limit, std::vector<std::uint8_t>& out,
                     std::uint64_t& size);

// Whether `path` is a regular file holding exactly these bytes: the sizes are compared first,
// and at most length + 1 bytes are read.
bool HoldsExactly(const std::string& path, const std::uint8_t* bytes, std::size_t length);

// Whether `folder` exists, is a folder and takes new files; false with `message` saying what
// is wrong ("the output folder out does not exist", "out is not a folder", ...).
bool CheckOutputFolder(const std::string& folder, std::string& message);

// The archive files already in a folder that may hold a given archive: those whose first 244
// bytes (the header up to the data) are its header. A matching header is no proof: a copy
// saved while the archive was still recording has the same header as the longer archive the
// logger holds later. The caller proves a candidate by its bytes (the archive library). The
// folder is looked at once; files are read in full only when a header matches.
class FolderArchives {
public:
    static constexpr std::size_t kHeaderCompared = header::kLaunchHeaderSize;

    explicit FolderArchives(const std::string& folder);

    // A valid archive file whose head matches: its path, the bytes it was read as (so that
    // a proof of them is a proof of `image`), and the image loaded from those bytes.
    struct Candidate {
        std::string path;
        std::vector<std::uint8_t> bytes;
        std::unique_ptr<LoggerImage> image;
    };
    // Every valid archive in the folder whose first 244 bytes are those of `header`'s header
    // block, in the order of their paths.
    std::vector<Candidate> Candidates(const LoggerImage& header) const;

private:
    struct Entry {
        std::string path;
        std::vector<std::uint8_t> head;
    };
    std::vector<Entry> entries_;
};

}  // namespace vs
