// The plot's lines, drawn from the reduced points as they are: a polyline per series through
// at most two points per pixel column, in a cosmetic pen, a marker where a series has a single
// point. The chart's own line series would work out an outline and a hit shape of every line
// again on each change of the view, which cost most of a zoom step; this item only maps the
// points when it paints. The chart's line series stay, empty, for the legend and the axes.
#pragma once

#include <vector>

#include <QColor>
#include <QGraphicsObject>
#include <QList>
#include <QPointF>
#include <QRectF>

class QValueAxis;

namespace vs::gui {

class ReducedLines : public QGraphicsObject {
    Q_OBJECT
public:
    explicit ReducedLines(QGraphicsItem* parent = nullptr);

    struct Line {
        QList<QPointF> points;  // x: milliseconds of the calendar-time scale; y: the value
        QColor colour;
        const QValueAxis* axis = nullptr;  // the value axis it is drawn against
        bool shown = false;
    };

    // Replaces everything that is drawn: `plot` is the plot area in the parent's coordinates,
    // `from` and `to` the time axis' range in milliseconds.
    void SetLines(std::vector<Line> lines, const QRectF& plot, double from, double to);
    // The plot area moved or the axes changed range: the same points, mapped anew.
    void SetFrame(const QRectF& plot, double from, double to);
    const std::vector<Line>& Lines() const { return lines_; }

    QRectF boundingRect() const override { return plot_; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    std::vector<Line> lines_;
    QRectF plot_;
    double from_ = 0;
    double to_ = 1;
    QPolygonF scratch_;
};

}  // namespace vs::gui
