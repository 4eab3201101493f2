// One row of the archive list as the window shows it: the cells of the list texts, "Not
// read" for an archive the run never came to (a row that cannot be selected for saving), and
// a tooltip for what the cells cannot say: why an archive failed or was not read, what went
// unchecked in it, where it is saved. A saved row's icon carries a tick.
#pragma once

#include <optional>

#include <QString>

#include "workflow/archive_list.h"
#include "workflow/archive_slots.h"

class QTreeWidgetItem;

namespace vs::gui {

inline constexpr const char* kNotReadText = "Not read";

struct RowFacts {
    QString notReadReason;           // a row the run never came to: why
    std::optional<QString> savedAs;  // a file known to hold the archive
};

// The tooltip's paragraphs, each a sentence or two; none for a plain, unsaved archive.
QStringList RowNotes(const ArchiveListRow& row, const ArchiveSlot& slot, const RowFacts& facts);

// Gives `item` the texts, tooltip, saved mark and selectability of the row.
void ShowArchiveRow(QTreeWidgetItem& item, const ArchiveListRow& row, const ArchiveSlot& slot,
                    const RowFacts& facts);

}  // namespace vs::gui
