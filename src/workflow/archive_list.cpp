/*
 * Turns the archive slots into the texts of the archive list, one row per slot. Each slot is
 * tested in a fixed order: failed, empty, not read, and only then an archive whose image supplies
 * the cells. The summary lines come from the first slot alone and stay unset when it is not
 * readable.
 */
#include "workflow/archive_list.h"

#include <cstdio>

#include "archive/text_encoding.h"

namespace vs {

namespace {

std::string Unsigned(unsigned long value) {
    char text[24];
    std::snprintf(text, sizeof text, "%lu", value);
    return text;
}

std::string SampleTimeText(const LoggerImage& image, std::uint32_t index) {
    std::time_t time = 0;
    std::uint8_t half = 0;
    image.SampleTime(index, time, half);
    return FormatListTime(time, half);
}

// What a row says about the blocks that could not be checked.
std::string CheckNote(const ArchiveSlot& slot) {
    // Tested first so that an archive without any block sums gets the broader note, not the one
    // claiming that every other block matched.
    if (slot.NoBlockChecked())
        return "No block checked: the logger sent this archive without block sums, so nothing "
               "shows that its bytes arrived unchanged.";
    if (slot.LastBlockUnchecked())
        return "Last block unchecked: the logger did not answer the sum of the archive's last "
               "block. Every other block's sum matched.";
    return {};
}

}  // namespace

ArchiveListTexts FillArchiveList(const ArchiveSlots& slots) {
    ArchiveListTexts texts;
    const ArchiveSlot& first = slots[0];
    // Later slots are not tried as a substitute, even if they hold a readable archive.
    if (first.Readable()) {
        texts.loggerText = PrintableText(first.image->LoggerText());
        texts.serialText = "Serial Number: " + Unsigned(first.image->SerialNumber());
    }
    for (std::size_t k = 0; k < kArchiveSlotCount; ++k) {
        const ArchiveSlot& slot = slots[k];
        ArchiveListRow& row = texts.rows[k];
        // The failure test comes first, so a failed slot shows its code whatever else is set. A
        // slot with code 28 reads "Error: 28", with the failure text, if there is one, in the last
        // column.
        if (slot.result != rc::kOk) {
            row.failed = true;
            row.cells[0] = "Error: " + Unsigned(slot.result);
            row.cells[4] = PrintableText(slot.failure);
            continue;
        }
        if (slot.empty) {
            row.empty = true;
            row.cells[0] = "(empty)";
            continue;
        }
        // No failure, not empty and no image: the row keeps its blank cells and only the flag
        // tells why. This also guards the dereference below.
        if (!slot.image) {
            row.notRead = true;
            continue;
        }
        const LoggerImage& image = *slot.image;
        const std::uint32_t points = image.PointCount();
        row.cells[0] = Unsigned(image.DeploymentNumber());
        row.cells[1] = SampleTimeText(image, 0);
        // Index points lies one past the last sample, so an archive of 100 points ends at the time
        // of index 100.
        row.cells[2] = SampleTimeText(image, points);
        row.checkNote = CheckNote(slot);
        // The mark depends on the note itself, so the two cannot disagree: 1200 points show as
        // "1200" without a note and "1200 *" with one.
        row.cells[3] = Unsigned(points) + (row.checkNote.empty() ? "" : kUncheckedMark);
        row.cells[4] = PrintableText(image.Description());
    }
    return texts;
}

}  // namespace vs
