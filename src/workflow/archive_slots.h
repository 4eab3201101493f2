// The eight archive slots a retrieval fills: slot k is list row k, the archive read k-th,
// starting with the logger's current archive and going backwards. A slot holds the image
// of its archive or the result code of the step at which that archive failed.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/result_code.h"
#include "image/logger_image.h"
#include "library/archive_record.h"
#include "protocol/logger_vocabulary.h"

namespace vs {

inline constexpr std::size_t kArchiveSlotCount = kArchiveNumbers;

struct ArchiveSlot {
    std::unique_ptr<LoggerImage> image;  // none until an archive was read into the slot
    ResultCode result = rc::kOk;         // 0: no failure recorded
    // When and how `image` was read: which archive, the logger's current one at the time,
    // whether the logger had been stopped, and how its bytes were checked ("last block
    // unchecked" when the logger left the last block's sum unanswered, or was not asked again
    // after such a silence; "no block checked" when it offers no block sums).
    ReadFacts read;
    // The data blocks were not read: the caller already held a proven copy of this archive
    // (same header), and `image` is that copy; `read` tells how the copy was read.
    bool known = false;
    // The archive slot holds no deployment: its header block arrived whole and all FF or all
    // 00. Not a failure; there is no image.
    bool empty = false;
    // What went wrong, in words, when the code alone does not tell it (which archives a
    // repeated deployment came for); empty otherwise.
    std::string failure;
    bool Readable() const { return result == rc::kOk && image != nullptr; }
    bool LastBlockUnchecked() const { return read.check == CopyCheck::kLastBlockUnchecked; }
    bool NoBlockChecked() const { return read.check == CopyCheck::kNoBlockChecked; }
    bool FullyChecked() const { return IsFullyChecked(read.check); }
    // The run never came to this archive: no image, no failure recorded, not found empty.
    bool NotRead() const { return result == rc::kOk && image == nullptr && !empty; }
};

struct ArchiveSlots {
    std::array<ArchiveSlot, kArchiveSlotCount> slots;
    // The logger's current archive as reported by the last run that asked for it; row k then
    // holds archive number ArchiveNumberOfRow(k).
    std::optional<std::uint16_t> currentArchive;

    ArchiveSlot& operator[](std::size_t k) { return slots[k]; }
    const ArchiveSlot& operator[](std::size_t k) const { return slots[k]; }
    std::optional<std::uint16_t> ArchiveNumberOfRow(std::size_t k) const;
};

// The archive before `number`: 0 becomes 7, any other number one less.
std::uint16_t StepArchiveNumber(std::uint16_t number);

}  // namespace vs
