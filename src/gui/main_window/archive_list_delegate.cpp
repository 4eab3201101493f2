/*
 * Draws the cells of the archive list and supplies their tooltips. Painting puts the icon in the
 * first column, then fills the rest of the cell and draws the text as FitCellText shortens it. The
 * tooltip code runs the same fitting with the same room and font to learn whether the cell was
 * shortened. The two calculations must therefore stay in step, or tooltips would appear for texts
 * shown in full or be absent for cut ones.
 */
#include "gui/main_window/archive_list_delegate.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace vs::gui {

namespace {

const QString kEllipsis = QStringLiteral("...");

QPalette::ColorGroup GroupOf(const QStyleOptionViewItem& option) {
    if (!(option.state & QStyle::State_Enabled)) {
        return QPalette::Disabled;
    }
    return (option.state & QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
}

}  // namespace

// With characters 10 wide, dots 3 and 50 available, a text of six characters loses two: 50 + 9 is
// still too wide, 40 + 9 fits. The first test is strict, so a text of exactly 50 is shortened too.
// In a very narrow cell the result can be wider than the room; paint clips it.
QString FitCellText(const QString& text, int available,
                    const std::function<int(const QString&)>& width) {
    if (width(text) < available) {
        return text;
    }
    const int ellipsis = width(kEllipsis);
    QString kept = text;
    while (width(kept) + ellipsis > available && kept.size() > 1) {
        kept.chop(1);
        // Never leave half of a character that takes two code units.
        if (kept.size() > 1 && kept.back().isHighSurrogate()) {
            kept.chop(1);
        }
    }
    return kept + kEllipsis;
}

QPixmap BlendedPixmap(const QPixmap& pixmap, const QColor& highlight) {
    // The copy shares its data until it is painted on, so the caller's pixmap keeps its colours.
    QPixmap blended = pixmap;
    QPainter painter(&blended);
    // SourceAtop tints only where the icon is drawn; its transparent parts stay transparent.
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    // At half opacity an opaque icon pixel of value 200 under a highlight of 100 becomes about
    // 150.
    QColor half = highlight;
    half.setAlphaF(0.5);
    painter.fillRect(blended.rect(), half);
    return blended;
}

ArchiveListDelegate::ArchiveListDelegate(QIcon icon, QIcon savedIcon, QObject* parent)
    : QStyledItemDelegate(parent), icon_(std::move(icon)), savedIcon_(std::move(savedIcon)) {}

// Mirrors the arithmetic in paint: a cell 100 pixels wide leaves 100 - 16 - 4 = 80 in column 0
// with an icon, and 96 in other columns.
int ArchiveListDelegate::TextRoom(const QModelIndex& index, int width) const {
    return width - (index.column() == 0 ? Indent() : 0) - kFitMargin;
}

QString ArchiveListDelegate::CellToolTip(const QModelIndex& index, int width,
                                         const QFont& font) const {
    // Cut to the same length as in paint, so the tooltip shows no more than these characters
    // either.
    const QString text = index.data(Qt::DisplayRole).toString().left(kMaxCellText);
    const QString own = index.data(Qt::ToolTipRole).toString();
    const QFontMetrics metrics(font);
    const bool shortened = FitCellText(text, TextRoom(index, width), [&metrics](const QString& t) {
                               return metrics.horizontalAdvance(t);
                           }) != text;
    if (!shortened) {
        return own;
    }
    // The row's tooltip is rich text already; the cell's text goes before it as typed.
    const QString cell = QStringLiteral("<p>") + text.toHtmlEscaped() + QStringLiteral("</p>");
    if (own.isEmpty()) {
        return QStringLiteral("<qt>") + cell + QStringLiteral("</qt>");
    }
    // For rich text the opening tag, four characters long, is dropped because the joined text
    // starts with its own, and the closing tag in the row's tooltip is left to end the whole.
    // Plain text is escaped and closed here.
    const QString rest =
        own.startsWith(QStringLiteral("<qt>"))
            ? own.mid(4)
            : QStringLiteral("<p>") + own.toHtmlEscaped() + QStringLiteral("</p></qt>");
    return QStringLiteral("<qt>") + cell + rest;
}

bool ArchiveListDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                    const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event == nullptr || view == nullptr || event->type() != QEvent::ToolTip) {
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    const QString tip = CellToolTip(index, option.rect.width(), option.font);
    if (tip.isEmpty()) {
        // Removes a tip still showing from another cell.
        QToolTip::hideText();
    } else {
        // Passing the cell's rectangle makes the tip vanish once the mouse leaves this cell, so
        // the neighbour can show its own.
        QToolTip::showText(event->globalPos(), tip, view->viewport(), option.rect);
    }
    return true;
}

void ArchiveListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    const QPalette::ColorGroup group = GroupOf(option);
    const bool selected = option.state & QStyle::State_Selected;
    const QColor textColour =
        option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
    const QColor background =
        option.palette.color(group, selected ? QPalette::Highlight : QPalette::Base);

    // The clip, font and pen set below must not carry over to the next cell or the focus frame,
    // which use the same painter.
    painter->save();
    QRect cell = option.rect;
    if (index.column() == 0) {
        // The icon strip belongs to the first column; it is not filled, the icon covers it.
        if (!icon_.isNull()) {
            // On a screen with ratio 2 this asks for up to 32 by 32 device pixels, so the icon
            // stays sharp in its 16-pixel square.
            const qreal ratio = painter->device()->devicePixelRatioF();
            const bool saved = index.data(kSavedRole).toBool() && !savedIcon_.isNull();
            QPixmap pixmap =
                (saved ? savedIcon_ : icon_).pixmap(QSize(kIconIndent, kIconIndent), ratio);
            if (selected) {
                pixmap = BlendedPixmap(pixmap, option.palette.color(group, QPalette::Highlight));
            }
            painter->drawPixmap(QRect(cell.topLeft(), QSize(kIconIndent, kIconIndent)), pixmap);
        }
        cell.setLeft(cell.left() + Indent());
    }
    // A first column no wider than the icon strip has no text area left.
    if (cell.width() > 0) {
        const QFontMetrics metrics(option.font);
        const QString text = FitCellText(
            index.data(Qt::DisplayRole).toString().left(kMaxCellText), cell.width() - kFitMargin,
            [&metrics](const QString& t) { return metrics.horizontalAdvance(t); });
        // Keeps an overlong result, such as one character and the dots, out of the next column.
        painter->setClipRect(cell);
        painter->fillRect(cell, background);
        painter->setFont(option.font);
        painter->setPen(textColour);
        const QRect textArea = cell.adjusted(kTextOffsetX, kTextOffsetY, 0, 0);
        painter->drawText(textArea, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    }
    painter->restore();
}

QSize ArchiveListDelegate::sizeHint(const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    // Rows are of one fixed height: the icon's, or one line of text with its offset.
    const QFontMetrics metrics(option.font);
    // A font 14 pixels high gives 14 + 2 = 16, equal to the icon; one of 17 gives 19.
    const int height = std::max(kIconIndent, metrics.height() + 2 * kTextOffsetY);
    return {QStyledItemDelegate::sizeHint(option, index).width(), height};
}

}  // namespace vs::gui
