// The archive list of the main window: a list with columns whose rows this class draws
// itself (the cells through ArchiveListDelegate, the focus rectangle here, moved right past
// the icon strip), with several rows selectable at once (Ctrl and Shift extend the
// selection), and the two selection operations the commands use.
#pragma once

#include <QTreeWidget>

namespace vs::gui {

class ArchiveListDelegate;

class ArchiveListCtrl : public QTreeWidget {
    Q_OBJECT
public:
    explicit ArchiveListCtrl(QWidget* parent = nullptr);

    // Clears the selection of every row; true when every row could be cleared (an empty list
    // included).
    bool DeselectAll();
    // Whether row `row` exists and is selected.
    bool IsSelected(int row) const;

    int Indent() const;
    // The rectangle the focus frame of `row` is drawn on, in viewport coordinates.
    QRect FocusRect(int row) const;

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& options,
                 const QModelIndex& index) const override;

private:
    ArchiveListDelegate* delegate_;
};

}  // namespace vs::gui
