/*
 * Builds library records from logger images and decides what those records prove.
 * RecordOfSavedCopy and RecordOfAddedFile both start from the facts in the archive's bytes and
 * differ in the read facts and origin they add. Finality is worked out when the record of a saved
 * copy is built, and ProvesArchive later relies on that stored flag. MergeProofs then combines two
 * records of the same bytes into one. The enum values double as indexes into the text tables, so
 * both must keep the same order.
 */
#include "library/archive_record.h"

#include <algorithm>
#include <filesystem>

#include "library/file_digest.h"

namespace vs {

namespace {

// Indexed by the value of CopyCheck, so the order is the enum's. The CHECK on the archive table's
// checked column lists the same words; a word changed here alone would be refused there.
constexpr std::string_view kCheckTexts[] = {"every block", "last block unchecked",
                                            "no block checked", "read twice", "unknown"};
constexpr std::string_view kOriginTexts[] = {"saved", "added"};

template <typename E, std::size_t N>
bool FromText(const std::string_view (&texts)[N], std::string_view text, E& out) {
    // The position of the match is the enum value: "read twice" stands at 3, which is kReadTwice.
    // Unknown words leave `out` untouched.
    const auto* found = std::find(std::begin(texts), std::end(texts), text);
    if (found == std::end(texts))
        return false;
    out = static_cast<E>(found - std::begin(texts));
    return true;
}

// Everything a record takes from the archive's bytes alone.
ArchiveRecord RecordOfImage(const LoggerImage& image, const std::string& path) {
    ArchiveRecord record;
    record.serial = image.SerialNumber();
    record.deployment = image.DeploymentNumber();
    std::copy_n(image.HeaderCopy(), kRecordedHeaderSize, record.header.begin());
    record.loggerStart = image.RawStartTime();
    record.startTime = static_cast<std::int64_t>(image.StartTime());
    const std::uint32_t points = image.PointCount();
    // Without samples the end equals the start. The test below also keeps points - 1 from wrapping
    // round to 4294967295.
    record.endTime = record.startTime;
    if (points > 0) {
        std::time_t last = 0;
        std::uint8_t halfSecond = 0;
        image.SampleTime(points - 1, last, halfSecond);
        record.endTime = static_cast<std::int64_t>(last);
    }
    record.interval = image.Interval();
    record.points = points;
    record.memorySize = image.MemorySize();
    record.wrapped = image.IsWrapped();
    record.wrapCount = image.WrapCount();
    record.description = image.Description();
    record.loggerText = image.LoggerText();
    // The smaller of the two lengths keeps the digest within the bytes that the image holds.
    const std::size_t length = std::min<std::size_t>(image.UsedLength(), image.DataSize());
    // If hashing fails the text is empty, and the archive table refuses it because it wants
    // exactly 64 characters.
    record.sha256 = Sha256Text({image.Data(), length});
    record.fileLength = length;
    record.path = LibraryPathOf(path);
    return record;
}

}  // namespace

std::string_view CopyCheckText(CopyCheck check) {
    return kCheckTexts[static_cast<std::size_t>(check)];
}

bool CopyCheckFromText(std::string_view text, CopyCheck& check) {
    return FromText(kCheckTexts, text, check);
}

std::string_view CopyOriginText(CopyOrigin origin) {
    return kOriginTexts[static_cast<std::size_t>(origin)];
}

bool CopyOriginFromText(std::string_view text, CopyOrigin& origin) {
    return FromText(kOriginTexts, text, origin);
}

bool IsFullyChecked(CopyCheck check) {
    return check == CopyCheck::kEveryBlock || check == CopyCheck::kReadTwice;
}

bool IsFinalCopy(CopyOrigin origin, std::optional<std::uint16_t> archiveNumber,
                 std::optional<std::uint16_t> currentArchive, bool loggerStopped) {
    if (origin != CopyOrigin::kSaved)
        return false;
    if (loggerStopped)
        return true;
    // Archive 3 read while 4 was current is final; read while 3 was current it is not. A missing
    // number on either side counts as not final.
    return archiveNumber && currentArchive && *archiveNumber != *currentArchive;
}

bool ProvesArchive(const ArchiveRecord& record) {
    return record.origin == CopyOrigin::kSaved && record.final && IsFullyChecked(record.check);
}

ArchiveRecord RecordOfSavedCopy(const LoggerImage& image, const std::string& path,
                                const ReadFacts& facts) {
    ArchiveRecord record = RecordOfImage(image, path);
    record.readAt = facts.readAt;
    record.archiveNumber = facts.archiveNumber;
    record.currentArchive = facts.currentArchive;
    record.loggerStopped = facts.loggerStopped;
    record.check = facts.check;
    record.origin = CopyOrigin::kSaved;
    record.final = IsFinalCopy(record.origin, record.archiveNumber, record.currentArchive,
                               record.loggerStopped);
    return record;
}

ArchiveRecord RecordOfAddedFile(const LoggerImage& image, const std::string& path) {
    ArchiveRecord record = RecordOfImage(image, path);
    record.check = CopyCheck::kUnknown;
    record.origin = CopyOrigin::kAdded;
    record.final = false;
    return record;
}

ArchiveRecord MergeProofs(const ArchiveRecord& existing, const ArchiveRecord& incoming) {
    const bool existingSaved = existing.origin == CopyOrigin::kSaved;
    const bool incomingSaved = incoming.origin == CopyOrigin::kSaved;
    // The incoming record wins here unless only the existing one was read by this tool. The id is
    // the existing one in every case, so the result still names the row already stored.
    if (!existingSaved || !incomingSaved) {
        // A file from elsewhere adds no proof to a read of our own.
        ArchiveRecord merged = incomingSaved || !existingSaved ? incoming : existing;
        merged.id = existing.id;
        return merged;
    }
    // The read facts of the final read explain its finality; otherwise the newer read's.
    ArchiveRecord merged = existing.final && !incoming.final ? existing : incoming;
    merged.id = existing.id;
    merged.final = existing.final || incoming.final;
    // A full check from either read is kept as it is. Otherwise two reads at times 1000 and 2000,
    // each with its last block unchecked, become "read twice"; equal times count as one read and
    // add nothing.
    if (IsFullyChecked(existing.check) || IsFullyChecked(incoming.check)) {
        merged.check = IsFullyChecked(incoming.check) ? incoming.check : existing.check;
    } else if (existing.readAt && incoming.readAt && *existing.readAt != *incoming.readAt) {
        // Two reads at different times that agree on every byte.
        merged.check = CopyCheck::kReadTwice;
    }
    return merged;
}

std::string LibraryPathOf(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    if (error)
        return fs::path(path).lexically_normal().string();
    // weakly_canonical accepts a path whose last parts do not exist, so a file can be named before
    // it is written.
    const fs::path resolved = fs::weakly_canonical(absolute, error);
    return (error ? absolute.lexically_normal() : resolved).string();
}

}  // namespace vs
