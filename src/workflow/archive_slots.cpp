/*
 * Turns a list row into an archive number by stepping back from the current archive, wrapping from
 * 0 to 7: with current archive 2, row 3 is archive 7.
 */
#include "workflow/archive_slots.h"

namespace vs {

std::uint16_t StepArchiveNumber(std::uint16_t number) {
    return static_cast<std::uint16_t>(number == 0 ? kArchiveNumbers - 1 : number - 1);
}

std::optional<std::uint16_t> ArchiveSlots::ArchiveNumberOfRow(std::size_t k) const {
    if (!currentArchive || k >= kArchiveSlotCount)
        return std::nullopt;
    std::uint16_t number = *currentArchive;
    for (std::size_t i = 0; i < k; ++i)
        number = StepArchiveNumber(number);
    return number;
}

}  // namespace vs
