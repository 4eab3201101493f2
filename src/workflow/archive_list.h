// The archive list as texts: one row per slot, five columns, and the two summary lines
// taken from the first archive. The GUI shows these in its list; the CLI prints them. The
// logger's own texts in them are in the form every front end shows (PrintableText).
#pragma once

#include <array>
#include <ctime>
#include <optional>
#include <string>

#include "archive/list_time.h"
#include "workflow/archive_slots.h"

namespace vs {

struct ArchiveListColumn {
    const char* heading;
    int width;  // pixels
};
inline constexpr std::array<ArchiveListColumn, 5> kArchiveListColumns{{
    {"Deployment", 70},
    {"Start Time", 110},
    {"End Time", 110},
    {"Points", 48},
    {"Description", 400},
}};

// Follows the points of an archive that is not fully checked; the row's check note says why.
inline constexpr const char* kUncheckedMark = " *";

struct ArchiveListRow {
    // A failed archive: "Error: %lu" and four empty cells, or the failure in words in the
    // last cell where the code alone does not tell it; an empty archive slot: "(empty)"; one
    // the run never came to: five empty cells.
    std::array<std::string, 5> cells;
    bool failed = false;
    bool notRead = false;
    bool empty = false;
    // Empty for an archive whose every byte was proven; otherwise what went unchecked, a
    // sentence ("Last block unchecked: ..."), and the points carry kUncheckedMark.
    std::string checkNote;
};

struct ArchiveListTexts {
    std::array<ArchiveListRow, kArchiveSlotCount> rows;
    // Set only when slot 0 holds an archive; otherwise the summary lines keep what they had.
    std::optional<std::string> loggerText;
    std::optional<std::string> serialText;  // "Serial Number: %lu"
};

ArchiveListTexts FillArchiveList(const ArchiveSlots& slots);

}  // namespace vs
