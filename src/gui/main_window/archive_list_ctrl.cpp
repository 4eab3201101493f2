/*
 * Paints the rows of a flat tree widget as whole units and turns mouse and keyboard menu requests
 * into one signal. The view calls drawRow for a row, which hands each visible cell to the delegate
 * and then frames the focused row. Because that look depends on the row's selection, current index
 * and focus, the change handlers first let the base class act and then repaint the full rows
 * concerned through UpdateRow.
 */
#include "gui/main_window/archive_list_ctrl.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QPainter>
#include <QStyleOptionFocusRect>

#include "gui/main_window/archive_list_delegate.h"
#include "gui/widgets/app_icons.h"

namespace vs::gui {

ArchiveListCtrl::ArchiveListCtrl(QWidget* parent)
    : QTreeWidget(parent),
      delegate_(new ArchiveListDelegate(ArchiveIcon(), SavedArchiveIcon(), this)) {
    // The view does not take ownership of a delegate set this way; the delegate is freed as a
    // child of this widget.
    setItemDelegate(delegate_);
    setRootIsDecorated(false);
    setIndentation(0);
    setItemsExpandable(false);
    // The view may measure one row and use its height for all of them, which holds because the
    // delegate's height depends only on the font.
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Columns keep their order and the widths given to them; the user may drag a width. The
    // description, last, fills the rest of the list.
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(true);
    header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

// Stops at the first missing item, so the rows before it are already cleared when the result is
// false. The current row stays current.
bool ArchiveListCtrl::DeselectAll() {
    for (int row = 0; row < topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = topLevelItem(row);
        if (item == nullptr) {
            return false;
        }
        item->setSelected(false);
    }
    return true;
}

bool ArchiveListCtrl::IsSelected(int row) const {
    const QTreeWidgetItem* item =
        row >= 0 && row < topLevelItemCount() ? topLevelItem(row) : nullptr;
    return item != nullptr && item->isSelected();
}

void ArchiveListCtrl::RequestMenuAtCurrentRow() {
    const QModelIndex current = currentIndex();
    const QRect row = current.isValid() ? visualRect(current) : QRect();
    // The menu opens at the bottom of the current cell, moved right by the icon strip's width, or
    // at the viewport's top left corner when there is no current row.
    const QPoint at =
        row.isValid() ? QPoint(row.left() + Indent(), row.bottom()) : viewport()->rect().topLeft();
    Q_EMIT MenuRequested(current.isValid() ? current.row() : -1, viewport()->mapToGlobal(at));
}

void ArchiveListCtrl::contextMenuEvent(QContextMenuEvent* event) {
    if (event->reason() == QContextMenuEvent::Keyboard) {
        RequestMenuAtCurrentRow();
    } else {
        // Over empty space indexAt gives an invalid index, whose row is -1, just the value the
        // signal uses for a place below the rows.
        Q_EMIT MenuRequested(indexAt(event->pos()).row(), event->globalPos());
    }
    event->accept();
}

int ArchiveListCtrl::Indent() const {
    return delegate_->Indent();
}

// Spans all columns and moves with horizontal scrolling. The corners of a QRect are inclusive,
// hence right - 1: unscrolled, with columns 300 pixels wide together and an icon strip of 16, the
// frame runs from x 16 to x 299.
QRect ArchiveListCtrl::FocusRect(int row) const {
    const QRect first = visualRect(model()->index(row, 0));
    const int left = header()->sectionViewportPosition(0);
    const int right = header()->sectionViewportPosition(0) + header()->length();
    return QRect(QPoint(left + Indent(), first.top()), QPoint(right - 1, first.bottom()));
}

// Callers may pass the row of an invalid index, -1, as happens when nothing was current before; it
// is ignored, as is a row past the end.
void ArchiveListCtrl::UpdateRow(int row) {
    if (row < 0 || model() == nullptr || row >= model()->rowCount()) {
        return;
    }
    const QRect first = visualRect(model()->index(row, 0));
    viewport()->update(QRect(0, first.top(), viewport()->width(), first.height()));
}

void ArchiveListCtrl::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTreeWidget::currentChanged(current, previous);
    UpdateRow(previous.row());
    UpdateRow(current.row());
}

void ArchiveListCtrl::selectionChanged(const QItemSelection& selected,
                                       const QItemSelection& deselected) {
    QTreeWidget::selectionChanged(selected, deselected);
    for (const QItemSelection* change : {&selected, &deselected}) {
        for (const QItemSelectionRange& range : *change) {
            for (int row = range.top(); row <= range.bottom(); ++row) {
                UpdateRow(row);
            }
        }
    }
}

void ArchiveListCtrl::focusInEvent(QFocusEvent* event) {
    QTreeWidget::focusInEvent(event);
    UpdateRow(currentIndex().row());
}

void ArchiveListCtrl::focusOutEvent(QFocusEvent* event) {
    QTreeWidget::focusOutEvent(event);
    UpdateRow(currentIndex().row());
}

void ArchiveListCtrl::drawRow(QPainter* painter, const QStyleOptionViewItem& options,
                              const QModelIndex& index) const {
    QStyleOptionViewItem cell = options;
    // Rows are selected whole, so the state of this one index stands for all cells of the row.
    const bool selected = selectionModel()->isSelected(index);
    const bool focused = hasFocus() && currentIndex().row() == index.row();
    cell.state.setFlag(QStyle::State_Selected, selected);
    // No cell may show focus by itself; the single frame drawn after the cells does that for the
    // row.
    cell.state.setFlag(QStyle::State_HasFocus, false);

    // Cells side by side from the row's left edge, each as wide as its column.
    const int top = options.rect.top();
    const int height = options.rect.height();
    for (int column = 0; column < header()->count(); ++column) {
        if (header()->isSectionHidden(column)) {
            continue;
        }
        // Section positions already include the scroll offset: columns of 120 and 80 pixels start
        // at 0 and 120, and after scrolling by 50 at -50 and 70.
        cell.rect = QRect(header()->sectionViewportPosition(column), top,
                          header()->sectionSize(column), height);
        const QModelIndex cellIndex = model()->index(index.row(), column, index.parent());
        itemDelegateForIndex(cellIndex)->paint(painter, cell, cellIndex);
    }

    // Drawn last, since the cells fill their backgrounds and would paint over the frame.
    if (focused) {
        QStyleOptionFocusRect frame;
        frame.initFrom(this);
        frame.rect = FocusRect(index.row());
        frame.state |= QStyle::State_KeyboardFocusChange | QStyle::State_HasFocus;
        frame.backgroundColor = palette().color(selected ? QPalette::Highlight : QPalette::Base);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, painter, this);
    }
}

}  // namespace vs::gui
