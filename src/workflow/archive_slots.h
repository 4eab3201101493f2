// The eight archive slots a retrieval fills: slot k is list row k, the archive read k-th,
// starting with the logger's current archive and going backwards. A slot holds the image
// of its archive or the result code of the step at which that archive failed.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "core/result_code.h"
#include "image/logger_image.h"
#include "protocol/logger_vocabulary.h"

namespace vs {

inline constexpr std::size_t kArchiveSlotCount = kArchiveNumbers;

struct ArchiveSlot {
    std::unique_ptr<LoggerImage> image;  // none until an archive was read into the slot
    ResultCode result = rc::kOk;         // 0: no failure recorded
    // The logger gave no answer to the sum of the archive's last block (or was not asked
    // again after such a silence): every other byte was checked.
    bool lastBlockUnchecked = false;
    // The logger sent the archive without block sums: no block was checked.
    bool noBlockChecked = false;
    // The data blocks were not read: the caller already held this archive (same header), and
    // `image` is its copy.
    bool known = false;
    bool Readable() const { return result == rc::kOk && image != nullptr; }
    // The run never came to this archive: no image and no failure recorded.
    bool NotRead() const { return result == rc::kOk && image == nullptr; }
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
