// The archive list of the main window: a list with columns whose rows this class draws
// itself (the cells through ArchiveListDelegate, the focus rectangle here, moved right past
// the icon strip), with several rows selectable at once (Ctrl and Shift extend the
// selection), and the two selection operations the commands use. The last column takes the
// width the others leave.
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

    // Asks for the context menu of the current row, as the menu key does.
    void RequestMenuAtCurrentRow();

    int Indent() const;
    // The rectangle the focus frame of `row` is drawn on, in viewport coordinates.
    QRect FocusRect(int row) const;

Q_SIGNALS:
    // The context menu of `row` (-1: below the rows) is wanted at `globalPos`: by the mouse
    // where it points, by the keyboard at the current row.
    void MenuRequested(int row, const QPoint& globalPos);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& options,
                 const QModelIndex& index) const override;
    // A row's look depends on its focus and selection as a whole: a change to either repaints
    // every cell of the rows it touches, not only the cell the view would.
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void UpdateRow(int row);

    ArchiveListDelegate* delegate_;
};

}  // namespace vs::gui
