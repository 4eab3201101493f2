#include "gui/viewer/reduced_lines.h"

#include <QPainter>
#include <QValueAxis>

namespace vs::gui {

namespace {
constexpr double kMarkerRadius = 3.5;
}

ReducedLines::ReducedLines(QGraphicsItem* parent) : QGraphicsObject(parent) {
    // Above the grid and the axes' lines, below the legend, as the chart's own series lie.
    setZValue(4);
}

void ReducedLines::SetLines(std::vector<Line> lines, const QRectF& plot, double from, double to) {
    lines_ = std::move(lines);
    SetFrame(plot, from, to);
}

void ReducedLines::SetFrame(const QRectF& plot, double from, double to) {
    if (plot != plot_)
        prepareGeometryChange();
    plot_ = plot;
    from_ = from;
    to_ = to;
    update();
}

void ReducedLines::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    if (plot_.isEmpty() || !(to_ > from_))
        return;
    painter->save();
    painter->setClipRect(plot_);
    // At two points per pixel column the line is nearly all vertical runs, which a plain
    // one-pixel pen draws exactly; smoothing them costs a third of a redraw and blurs them.
    painter->setRenderHint(QPainter::Antialiasing, false);
    const double xScale = plot_.width() / (to_ - from_);
    for (const Line& line : lines_) {
        if (!line.shown || line.points.isEmpty() || line.axis == nullptr)
            continue;
        const double low = line.axis->min();
        const double high = line.axis->max();
        if (!(high > low))
            continue;
        const double yScale = plot_.height() / (high - low);
        scratch_.resize(line.points.size());
        for (qsizetype k = 0; k < line.points.size(); ++k) {
            const QPointF& p = line.points[k];
            scratch_[k] = QPointF(plot_.left() + (p.x() - from_) * xScale,
                                  plot_.bottom() - (p.y() - low) * yScale);
        }
        QPen pen(line.colour, 1.0);
        pen.setCosmetic(true);
        pen.setJoinStyle(Qt::BevelJoin);
        pen.setCapStyle(Qt::FlatCap);
        painter->setPen(pen);
        if (scratch_.size() == 1) {
            painter->setBrush(line.colour);
            painter->drawEllipse(scratch_[0], kMarkerRadius, kMarkerRadius);
        } else {
            painter->drawPolyline(scratch_);
        }
    }
    painter->restore();
}

}  // namespace vs::gui
