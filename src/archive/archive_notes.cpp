/*
 * Turns the placement of the end-of-data marker into at most one note for the reader, and into
 * none when the marker lies on the sample grid.
 */
#include "archive/archive_notes.h"

namespace vs {

std::vector<std::string> ArchiveNotes(const LoggerImage& image) {
    std::vector<std::string> notes;
    switch (image.EndMarkerPlacement()) {
        case MarkerPlacement::kOnGrid:
            break;
        case MarkerPlacement::kMissing:
            notes.push_back(
                "the memory has wrapped but holds no end-of-data marker: where its oldest sample "
                "lies is unknown, so no sample is read, only the header");
            break;
        case MarkerPlacement::kOffGrid:
            // In a wrapped memory the samples are counted from the marker, so a misplaced one puts
            // all of them in doubt. Otherwise only the bytes left over before it are lost, and
            // their number can be told.
            if (image.IsWrapped()) {
                notes.push_back(
                    "the end-of-data marker is not on a sample boundary: the samples are counted "
                    "from it, so their values and times may be shifted");
            } else {
                const std::uint32_t bytes = image.BytesBeforeMarker();
                notes.push_back(
                    "the end-of-data marker is not on a sample boundary: " + std::to_string(bytes) +
                    (bytes == 1 ? " byte before it makes no whole sample and is"
                                : " bytes before it make no whole sample and are") +
                    " left out");
            }
            break;
    }
    return notes;
}

}  // namespace vs
