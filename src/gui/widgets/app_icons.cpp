#include "gui/widgets/app_icons.h"

#include <algorithm>

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

namespace vs::gui {

namespace {

// Both pictures are laid out on a 32 x 32 grid and scaled to the size asked for.
constexpr qreal kGrid = 32.0;
const QColor kOutline(0, 0, 0);
const QColor kPaper(255, 255, 255);
const QColor kDarkBlue(0, 0, 128);
const QColor kSavedGreen(0, 128, 0);

QImage BlankImage(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

void ScaleToGrid(QPainter& painter, int size) {
    // Small pages stay crisp without smoothing; the letter's slanted legs always need it.
    painter.setRenderHint(QPainter::Antialiasing, size > 24);
    painter.scale(size / kGrid, size / kGrid);
}

// One page: white with a black outline, whose lines stay at least one pixel wide when the
// picture is drawn small.
void DrawPage(QPainter& painter, const QPolygonF& outline, int size) {
    const qreal line = std::max(0.5, kGrid / size);
    painter.setPen(QPen(kOutline, line, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(kPaper);
    painter.drawPolygon(outline);
}

// A capital A standing in the box: two legs meeting at the top and a bar across.
void DrawLetterA(QPainter& painter, const QRectF& box, const QColor& colour) {
    const qreal stroke = box.width() / 4.2;
    const QPointF apex(box.center().x(), box.top());
    const QPointF leftFoot(box.left() + stroke / 2, box.bottom());
    const QPointF rightFoot(box.right() - stroke / 2, box.bottom());
    const qreal barY = box.top() + box.height() * 0.64;
    const qreal barHalf = (box.width() - stroke) / 2 * 0.64;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath legs;
    legs.moveTo(leftFoot);
    legs.lineTo(apex);
    legs.lineTo(rightFoot);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(colour, stroke, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.drawPath(legs);
    painter.setPen(QPen(colour, stroke * 0.8, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(QPointF(apex.x() - barHalf, barY), QPointF(apex.x() + barHalf, barY));
    painter.restore();
}

QPolygonF Rectangle(qreal left, qreal top, qreal width, qreal height) {
    return QPolygonF(QRectF(left, top, width, height));
}

QIcon IconAtSizes(QImage (*draw)(int)) {
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        icon.addPixmap(QPixmap::fromImage(draw(size)));
    }
    return icon;
}

}  // namespace

QImage DrawApplicationIcon(int size) {
    QImage image = BlankImage(size);
    QPainter painter(&image);
    ScaleToGrid(painter, size);
    // The back pages peek out above and to the right of the front one.
    DrawPage(painter, Rectangle(11.5, 1.5, 18, 22), size);
    DrawPage(painter, Rectangle(7.5, 4.5, 18, 22), size);
    DrawPage(painter, Rectangle(2.5, 8.5, 19, 22), size);
    DrawLetterA(painter, QRectF(5.5, 12.5, 13, 15), kDarkBlue);
    return image;
}

QImage DrawArchiveIcon(int size) {
    QImage image = BlankImage(size);
    QPainter painter(&image);
    ScaleToGrid(painter, size);
    painter.setRenderHint(QPainter::Antialiasing);  // the fold's diagonal
    const QPolygonF page({{12.5, 1.5}, {27.5, 1.5}, {27.5, 30.5}, {4.5, 30.5}, {4.5, 9.5}});
    DrawPage(painter, page, size);
    // The folded corner: a triangle turned over onto the page.
    const QPolygonF fold({{12.5, 1.5}, {12.5, 9.5}, {4.5, 9.5}});
    DrawPage(painter, fold, size);
    DrawLetterA(painter, QRectF(8.5, 12.5, 15, 15), kOutline);
    return image;
}

QImage DrawSavedArchiveIcon(int size) {
    QImage image = DrawArchiveIcon(size);
    QPainter painter(&image);
    ScaleToGrid(painter, size);
    painter.setRenderHint(QPainter::Antialiasing);
    // A green disc with a white tick over the page's lower right corner.
    painter.setPen(QPen(kOutline, std::max(0.5, kGrid / size)));
    painter.setBrush(kSavedGreen);
    painter.drawEllipse(QRectF(15.5, 15.5, 16, 16));
    QPainterPath tick;
    tick.moveTo(19.0, 23.5);
    tick.lineTo(22.5, 27.0);
    tick.lineTo(28.0, 20.0);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(kPaper, 3.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(tick);
    return image;
}

QIcon ApplicationIcon() {
    return IconAtSizes(&DrawApplicationIcon);
}

QIcon ArchiveIcon() {
    return IconAtSizes(&DrawArchiveIcon);
}

QIcon SavedArchiveIcon() {
    return IconAtSizes(&DrawSavedArchiveIcon);
}

}  // namespace vs::gui
