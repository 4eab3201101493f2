/*
 * Keeps the full string in the QLabel and shortens it only while painting, so a wider label shows
 * more again without the text being set anew.
 */
#include "gui/widgets/elided_label.h"

#include <QPainter>

namespace vs::gui {

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setWordWrap(false);
}

void ElidedLabel::SetText(const QString& text) {
    setText(text);
    setToolTip(text);
}

// QLabel's own minimum would be the width of the whole text, which would stop the window from
// narrowing.
QSize ElidedLabel::minimumSizeHint() const {
    // A few characters stay in sight, enough to tell that something is said.
    return {kCharactersKept * fontMetrics().averageCharWidth(), QLabel::minimumSizeHint().height()};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect room = contentsRect();
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    painter.drawText(room, static_cast<int>(alignment()) | Qt::TextSingleLine,
                     fontMetrics().elidedText(text(), Qt::ElideRight, room.width()));
}

}  // namespace vs::gui
