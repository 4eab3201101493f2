#include "gui/main_window/archive_rows.h"

#include <QTreeWidgetItem>

#include "gui/main_window/archive_list_delegate.h"
#include "gui/widgets/logger_text.h"
#include "gui/widgets/plain_tool_tip.h"

namespace vs::gui {

QStringList RowNotes(const ArchiveListRow& row, const ArchiveSlot& slot, const RowFacts& facts) {
    QStringList notes;
    if (slot.result != rc::kOk) {
        // The failure in words where the code alone does not tell it.
        const std::string meaning =
            slot.failure.empty() ? std::string(ResultCodeMeaning(slot.result)) : slot.failure;
        notes << QString::asprintf("Error %lu: ", static_cast<unsigned long>(slot.result)) +
                     QString::fromStdString(meaning);
    }
    if (row.notRead) {
        notes << facts.notReadReason;
    }
    if (!row.checkNote.empty()) {
        notes << QString::fromStdString(row.checkNote);
    }
    if (facts.savedAs) {
        notes << QStringLiteral("Saved as ") + *facts.savedAs;
    }
    notes.removeAll(QString());
    return notes;
}

void ShowArchiveRow(QTreeWidgetItem& item, const ArchiveListRow& row, const ArchiveSlot& slot,
                    const RowFacts& facts) {
    for (std::size_t c = 0; c < row.cells.size(); ++c) {
        item.setText(static_cast<int>(c), FromLogger(row.cells[c]));
    }
    if (row.notRead) {
        item.setText(0, QString::fromLatin1(kNotReadText));
    }
    // How the bytes were checked, in words in the row itself and not only in its tooltip.
    if (!row.checkNote.empty()) {
        const int last = static_cast<int>(row.cells.size()) - 1;
        item.setText(last, item.text(last) + QStringLiteral(" [") +
                               FromLogger(std::string(CopyCheckText(slot.read.check))) + u']');
    }
    // Nothing to save in a row that holds no archive and says nothing of a failure: it is not
    // offered for a selection at all.
    Qt::ItemFlags flags = Qt::ItemIsEnabled;
    if (!row.notRead) {
        flags |= Qt::ItemIsSelectable;
    }
    item.setFlags(flags);
    item.setData(0, kSavedRole, slot.Readable() && facts.savedAs.has_value());
    const QString tip = PlainToolTip(RowNotes(row, slot, facts));
    for (std::size_t c = 0; c < row.cells.size(); ++c) {
        item.setToolTip(static_cast<int>(c), tip);
    }
}

}  // namespace vs::gui
