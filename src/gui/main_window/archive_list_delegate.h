// How a row of the archive list is drawn: the archive icon in a 16-pixel strip at the left,
// then each cell's text 2 pixels in and 1 down on the cell filled with the row's background,
// shortened with "..." when it does not fit. A selected row uses the highlight colours and
// shows its icon blended half with the highlight.
#pragma once

#include <functional>

#include <QIcon>
#include <QStyledItemDelegate>

namespace vs::gui {

inline constexpr int kIconIndent = 16;  // icon strip at the row's left
inline constexpr int kTextOffsetX = 2;  // text origin inside its cell
inline constexpr int kTextOffsetY = 1;
inline constexpr int kFitMargin = 4;      // room kept free at a cell's right edge
inline constexpr int kMaxCellText = 255;  // characters of a cell that are drawn

// The text as drawn in a cell `available` pixels wide (cell width less the margin), given
// how wide a text is. A text as wide as the room or wider loses characters from its end
// until it fits with "..." appended, but always keeps its first character.
QString FitCellText(const QString& text, int available,
                    const std::function<int(const QString&)>& width);

// Half the icon, half the highlight colour: the look of a selected row's icon.
QPixmap BlendedPixmap(const QPixmap& pixmap, const QColor& highlight);

// Set (true) on column 0 of a row whose archive is saved: its icon carries a tick.
inline constexpr int kSavedRole = Qt::UserRole + 1;

class ArchiveListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // `icon` is drawn at the left of every row, `savedIcon` instead on a row whose archive is
    // saved; without an icon the cells start at the row's left edge.
    ArchiveListDelegate(QIcon icon, QIcon savedIcon, QObject* parent = nullptr);

    int Indent() const { return icon_.isNull() ? 0 : kIconIndent; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // A cell shortened with "..." shows its whole text as its tooltip, before the row's own.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    // The tooltip of the cell at `index` when it is `width` pixels wide, drawn in `font`.
    QString CellToolTip(const QModelIndex& index, int width, const QFont& font) const;

private:
    // The room the cell's text has in a cell of `width`.
    int TextRoom(const QModelIndex& index, int width) const;

    QIcon icon_;
    QIcon savedIcon_;
};

}  // namespace vs::gui
