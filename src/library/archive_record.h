// What the library knows of one saved archive file: the deployment it holds, the file itself
// (path, length, SHA-256), and the proof behind it: when and how it was read and checked, and
// whether the archive could still grow when it was read.
//
// A copy is final when it was read while its archive was not the logger's current one, or
// after the logger had been stopped: nothing more will be recorded into it. A copy proves its
// archive (an incremental download may skip the archive's blocks) only when it is final,
// every one of its bytes was checked, and this tool read it from the logger itself.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "image/header_layout.h"
#include "image/logger_image.h"

namespace vs {

// The launch header: every header byte that carries meaning.
inline constexpr std::size_t kRecordedHeaderSize = header::kLaunchHeaderSize;
using RecordedHeader = std::array<std::uint8_t, kRecordedHeaderSize>;

// How the bytes of a copy were checked while they were read.
enum class CopyCheck : std::uint8_t {
    kEveryBlock,          // every block's sum matched the logger's
    kLastBlockUnchecked,  // the logger left the sum of the last block unanswered
    kNoBlockChecked,      // the logger offers no block sums (it refused J (0x4A))
    kReadTwice,           // read twice, and both reads gave identical bytes
    kUnknown,             // a file from elsewhere: how it was read is not known
};

enum class CopyOrigin : std::uint8_t {
    kSaved,  // read from the logger and saved by this tool
    kAdded,  // a file from elsewhere, recorded as found
};

// The words of a check and of an origin, as the library stores them and the front ends show
// them ("every block", "last block unchecked", ...); and back, false for unknown words.
std::string_view CopyCheckText(CopyCheck check);
bool CopyCheckFromText(std::string_view text, CopyCheck& check);
std::string_view CopyOriginText(CopyOrigin origin);
bool CopyOriginFromText(std::string_view text, CopyOrigin& origin);

// Every byte proven: each block's sum, or two identical reads.
bool IsFullyChecked(CopyCheck check);

// What the tool knew about a read when it saved the copy.
struct ReadFacts {
    std::int64_t readAt = 0;  // Unix time at which the archive was read
    std::uint16_t archiveNumber = 0;
    // The logger's current archive at that time; none when it was not asked for.
    std::optional<std::uint16_t> currentArchive;
    bool loggerStopped = false;  // read after the logger had been stopped
    CopyCheck check = CopyCheck::kEveryBlock;
};

struct ArchiveRecord {
    std::int64_t id = 0;  // the library's number for it; 0 until saved

    // The deployment, as its header gives it.
    std::uint32_t serial = 0;
    std::uint16_t deployment = 0;
    RecordedHeader header{};
    std::uint32_t loggerStart = 0;  // start as the logger keeps it: seconds from 1980
    std::int64_t startTime = 0;     // Unix time of the first sample
    std::int64_t endTime = 0;       // Unix time of the last sample (the start without samples)
    std::uint32_t interval = 0;     // half-seconds
    std::uint32_t points = 0;
    std::uint32_t memorySize = 0;
    bool wrapped = false;
    std::uint16_t wrapCount = 0;
    std::string description;
    std::string loggerText;

    // The file.
    std::string sha256;
    std::uint64_t fileLength = 0;
    std::string path;  // absolute

    // The proof.
    std::optional<std::int64_t> readAt;  // none for a file from elsewhere
    std::int64_t savedAt = 0;            // Unix time; 0 asks the library to take the clock
    std::optional<std::uint16_t> archiveNumber;
    std::optional<std::uint16_t> currentArchive;
    bool loggerStopped = false;
    CopyCheck check = CopyCheck::kUnknown;
    CopyOrigin origin = CopyOrigin::kAdded;
    bool final = false;
};

// Final by the rule above; a file from elsewhere never is.
bool IsFinalCopy(CopyOrigin origin, std::optional<std::uint16_t> archiveNumber,
                 std::optional<std::uint16_t> currentArchive, bool loggerStopped);

// Final, fully checked, and read by this tool.
bool ProvesArchive(const ArchiveRecord& record);

// The record of `image` saved by this tool as `path` (made absolute): its header facts, the
// digest of its first UsedLength bytes (the file's content) and the facts of its read.
ArchiveRecord RecordOfSavedCopy(const LoggerImage& image, const std::string& path,
                                const ReadFacts& facts);

// The record of a valid archive file found at `path`, whose content is `image`.
ArchiveRecord RecordOfAddedFile(const LoggerImage& image, const std::string& path);

// Two records of one file holding the same bytes (the same path and SHA-256), one already in
// the library and one about to be saved: the proofs add up. The bytes stay final if either
// read was, every byte is checked if either read checked them all, and two reads that each
// left something unchecked but agree byte for byte are a check by reading twice.
ArchiveRecord MergeProofs(const ArchiveRecord& existing, const ArchiveRecord& incoming);

// The path as the library keeps it: absolute, with symbolic links of existing folders
// resolved and no "." or ".." left, so that one file has one name.
std::string LibraryPathOf(const std::string& path);

}  // namespace vs
