#include "gui/viewer/archive_chart.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QChart>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QGraphicsLineItem>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMouseEvent>
#include <QRubberBand>
#include <QValueAxis>
#include <QWheelEvent>

#include "gui/viewer/viewer_texts.h"

namespace vs::gui {

namespace {

constexpr double kWheelStep = 0.8;  // the view's width after one notch of the wheel
constexpr int kMinimumBand = 4;     // pixels a zoom band must span to count

// Twelve colours that stay apart on white, enough for the largest layouts.
constexpr QRgb kSeriesColours[] = {0x1f77b4, 0xd62728, 0x2ca02c, 0xff7f0e, 0x9467bd, 0x8c564b,
                                   0xe377c2, 0x17becf, 0xbcbd22, 0x7f7f7f, 0x393b79, 0xad494a};

bool IsTemperatureUnit(const std::string& unit) {
    return unit ==
               "\xC2\xB0"
               "C" ||
           unit ==
               "\xC2\xB0"
               "F";
}

}  // namespace

ArchiveChart::ArchiveChart(const ArchiveSeries& series, QWidget* parent)
    : QChartView(parent), series_(series) {
    auto* chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->legend()->setAlignment(Qt::AlignBottom);
    setChart(chart);
    setRenderHint(QPainter::Antialiasing, true);
    setRubberBand(QChartView::NoRubberBand);
    setMouseTracking(true);
    setMinimumSize(320, 200);

    const auto times = series_.Times();
    fullFrom_ = times.empty() ? series_.Start() : times.front();
    fullTo_ = times.empty() ? series_.Start() : times.back();
    // A handful of samples stays the narrowest view; a single sample gets two minutes around it.
    const double step =
        times.size() > 1 ? (fullTo_ - fullFrom_) / static_cast<double>(times.size() - 1) : 30.0;
    minimumSpan_ = std::max(4 * step, 2.0);
    if (fullTo_ - fullFrom_ < minimumSpan_) {
        const double middle = (fullFrom_ + fullTo_) / 2;
        fullFrom_ = middle - minimumSpan_ / 2;
        fullTo_ = middle + minimumSpan_ / 2;
    }
    viewFrom_ = fullFrom_;
    viewTo_ = fullTo_;

    BuildSeries();
    band_ = new QRubberBand(QRubberBand::Rectangle, this);
    cursorLine_ = new QGraphicsLineItem;
    cursorLine_->setPen(QPen(QColor(0, 0, 0, 96), 1, Qt::DashLine));
    cursorLine_->setZValue(100);
    cursorLine_->hide();
    chart->scene()->addItem(cursorLine_);
    // The number of columns follows the plot's width. The width also moves by a few pixels
    // whenever the value axes' labels change with a redraw; a column a little wider or
    // narrower than a pixel draws the same picture, so only a real resize redraws.
    connect(chart, &QChart::plotAreaChanged, this, [this](const QRectF& area) {
        const double width = area.width();
        if (std::abs(width - columns_) > std::max(8.0, 0.05 * columns_))
            Redraw();
    });
    Redraw();
}

void ArchiveChart::BuildSeries() {
    QChart* chart = this->chart();
    timeAxis_ = new QDateTimeAxis;
    chart->addAxis(timeAxis_, Qt::AlignBottom);

    std::vector<std::string> units;
    for (std::size_t s = 0; s < series_.SeriesCount(); ++s) {
        const std::string& unit = series_.Info(s).unit;
        if (std::find(units.begin(), units.end(), unit) == units.end())
            units.push_back(unit);
    }
    for (const std::string& unit : units) {
        if (IsTemperatureUnit(unit))
            temperatureUnits_ << QString::fromStdString(unit);
    }
    temperatureUnits_.sort();  // °C before °F
    if (temperatureUnits_.size() < 2) {
        temperatureUnits_.clear();
    } else {
        temperatureUnit_ = temperatureUnits_.front();
    }

    // One value axis per unit, left and right in turn.
    int placed = 0;
    for (const std::string& unit : units) {
        auto* axis = new QValueAxis;
        axis->setTitleText(unit.empty() ? QStringLiteral("(no unit)")
                                        : QString::fromStdString(unit));
        axis->setLabelFormat(QStringLiteral("%g"));
        chart->addAxis(axis, placed++ % 2 == 0 ? Qt::AlignLeft : Qt::AlignRight);
        valueAxes_.push_back(axis);
    }

    for (std::size_t s = 0; s < series_.SeriesCount(); ++s) {
        const SeriesInfo& info = series_.Info(s);
        auto* line = new QLineSeries;
        line->setName(QString::fromStdString(info.column));
        chart->addSeries(line);
        QPen pen = line->pen();
        pen.setColor(QColor(kSeriesColours[s % std::size(kSeriesColours)]));
        pen.setWidthF(1.5);
        // Bevelled corners stroke far faster than round ones at two points per pixel, and
        // look the same there.
        pen.setJoinStyle(Qt::BevelJoin);
        pen.setCapStyle(Qt::FlatCap);
        line->setPen(pen);
        line->attachAxis(timeAxis_);
        const auto unit = std::find(units.begin(), units.end(), info.unit) - units.begin();
        QValueAxis* axis = valueAxes_[static_cast<std::size_t>(unit)];
        line->attachAxis(axis);
        lines_.push_back(line);
        seriesAxis_.push_back(axis);
        legendShown_.push_back(true);
        for (QLegendMarker* marker : chart->legend()->markers(line)) {
            connect(marker, &QLegendMarker::clicked, this,
                    [this, s] { SetSeriesShown(s, !legendShown_[s]); });
        }
    }
    for (std::size_t s = 0; s < lines_.size(); ++s)
        UpdateLegendMarker(s);
}

bool ArchiveChart::Zoomed() const {
    return viewFrom_ > fullFrom_ || viewTo_ < fullTo_;
}

bool ArchiveChart::SeriesShown(std::size_t series) const {
    return lines_[series]->isVisible();
}

QValueAxis* ArchiveChart::AxisFor(std::size_t series) const {
    return seriesAxis_[series];
}

void ArchiveChart::SetSeriesShown(std::size_t series, bool shown) {
    legendShown_[series] = shown;
    UpdateLegendMarker(series);
    Redraw();
}

void ArchiveChart::SetTemperatureUnit(const QString& unit) {
    if (!temperatureUnits_.contains(unit) || unit == temperatureUnit_)
        return;
    temperatureUnit_ = unit;
    for (std::size_t s = 0; s < lines_.size(); ++s)
        UpdateLegendMarker(s);
    Redraw();
}

// A series is drawn when its legend entry is on and its unit is not the temperature unit
// that was not chosen; that one's series leave the legend as well.
void ArchiveChart::UpdateLegendMarker(std::size_t series) {
    const QString unit = QString::fromStdString(series_.Info(series).unit);
    const bool otherTemperature = temperatureUnits_.contains(unit) && unit != temperatureUnit_;
    lines_[series]->setVisible(legendShown_[series] && !otherTemperature);
    for (QLegendMarker* marker : chart()->legend()->markers(lines_[series])) {
        marker->setVisible(!otherTemperature);
        QColor label = chart()->legend()->labelColor();
        QColor swatch = lines_[series]->color();
        if (!legendShown_[series]) {
            label.setAlphaF(0.4);
            swatch.setAlphaF(0.25);
        }
        marker->setLabelBrush(label);
        marker->setBrush(swatch);
        marker->setPen(QPen(swatch));
    }
}

void ArchiveChart::SetView(double from, double to) {
    const double full = fullTo_ - fullFrom_;
    double span = std::clamp(to - from, std::min(minimumSpan_, full), full);
    double start = (from + to) / 2 - span / 2;
    start = std::clamp(start, fullFrom_, fullTo_ - span);
    if (start == viewFrom_ && start + span == viewTo_)
        return;
    viewFrom_ = start;
    viewTo_ = start + span;
    Redraw();
    Q_EMIT ViewChanged(viewFrom_, viewTo_);
}

void ArchiveChart::ResetZoom() {
    SetView(fullFrom_, fullTo_);
}

void ArchiveChart::ZoomBy(double factor, double anchor) {
    anchor = std::clamp(anchor, viewFrom_, viewTo_);
    SetView(anchor - (anchor - viewFrom_) * factor, anchor + (viewTo_ - anchor) * factor);
}

void ArchiveChart::Redraw() {
    if (redrawing_)
        return;
    redrawing_ = true;
    const QRectF area = chart()->plotArea();
    columns_ = static_cast<int>(area.width());
    const int columns = columns_ > 0 ? columns_ : std::max(width(), 100);

    // One sample more on each side, so the lines run on to the plot's edges.
    SampleRange range = series_.Between(viewFrom_, viewTo_);
    range.first = range.first > 0 ? range.first - 1 : 0;
    range.end = std::min(range.end + 1, series_.SampleCount());

    // Reduce first, then empty the lines, move the axes and fill the lines last: a line
    // series works out its whole outline again on every change of its points or of either
    // axis, so each series is laid out once per redraw instead of once per change.
    const auto times = series_.Times();
    std::vector<double> lowest(valueAxes_.size(), std::numeric_limits<double>::infinity());
    std::vector<double> highest(valueAxes_.size(), -std::numeric_limits<double>::infinity());
    points_.resize(lines_.size());
    for (std::size_t s = 0; s < lines_.size(); ++s) {
        QList<QPointF>& points = points_[s];
        points.clear();
        if (!lines_[s]->isVisible())
            continue;
        ReduceMinMax(times, series_.Values(s), range, viewFrom_, viewTo_, columns, reduced_);
        points.reserve(static_cast<qsizetype>(reduced_.size()));
        const auto axis = static_cast<std::size_t>(
            std::find(valueAxes_.begin(), valueAxes_.end(), seriesAxis_[s]) - valueAxes_.begin());
        for (const ReducedPoint& point : reduced_) {
            const double time = times[point.sample];
            points.append(QPointF(time * 1000.0, point.value));
            if (time >= viewFrom_ && time <= viewTo_) {
                lowest[axis] = std::min(lowest[axis], double(point.value));
                highest[axis] = std::max(highest[axis], double(point.value));
            }
        }
    }
    for (QLineSeries* line : lines_) {
        if (line->count() > 0)
            line->clear();
    }

    timeAxis_->setRange(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(viewFrom_ * 1000)),
                        QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(viewTo_ * 1000)));
    timeAxis_->setFormat(TimeAxisFormat(viewTo_ - viewFrom_));
    timeAxis_->setTickCount(std::clamp(columns / 150 + 1, 2, 10));
    timeAxis_->setTitleText(TimeAxisTitle(viewFrom_));

    for (std::size_t a = 0; a < valueAxes_.size(); ++a) {
        QValueAxis* axis = valueAxes_[a];
        bool used = false;
        for (std::size_t s = 0; s < lines_.size(); ++s)
            used = used || (seriesAxis_[s] == axis && lines_[s]->isVisible());
        axis->setVisible(used);
        if (!used || !(lowest[a] <= highest[a]))
            continue;
        double low = lowest[a];
        double high = highest[a];
        const double margin =
            high > low ? (high - low) * 0.05 : std::max(std::abs(high) * 0.05, 0.5);
        axis->setRange(low - margin, high + margin);
        axis->applyNiceNumbers();
    }
    for (std::size_t s = 0; s < lines_.size(); ++s) {
        if (!points_[s].isEmpty())
            lines_[s]->replace(points_[s]);
    }
    redrawing_ = false;
}

double ArchiveChart::TimeAt(double x) const {
    const QRectF area = chart()->plotArea();
    const QPointF inChart = chart()->mapFromScene(mapToScene(QPoint(static_cast<int>(x), 0)));
    if (area.width() <= 0)
        return viewFrom_;
    return viewFrom_ + (inChart.x() - area.left()) / area.width() * (viewTo_ - viewFrom_);
}

QString ArchiveChart::ReadoutAt(double seconds) const {
    const auto times = series_.Times();
    if (times.empty())
        return {};
    auto next = std::lower_bound(times.begin(), times.end(), seconds);
    if (next == times.end() || (next != times.begin() && seconds - *(next - 1) < *next - seconds))
        --next;
    const auto sample = static_cast<std::size_t>(next - times.begin());
    QString text = SampleTimeText(*next);
    for (std::size_t s = 0; s < lines_.size(); ++s) {
        if (!lines_[s]->isVisible())
            continue;
        text += QStringLiteral("   ") + QString::fromStdString(series_.Info(s).column) +
                QStringLiteral(": ") + ValueText(series_.Values(s)[sample]);
    }
    return text;
}

void ArchiveChart::MoveCursorLine(double x) {
    const QRectF area = chart()->plotArea();
    const QPointF inChart = chart()->mapFromScene(mapToScene(QPoint(static_cast<int>(x), 0)));
    if (inChart.x() < area.left() || inChart.x() > area.right()) {
        cursorLine_->hide();
        return;
    }
    const QPointF top = chart()->mapToScene(QPointF(inChart.x(), area.top()));
    const QPointF bottom = chart()->mapToScene(QPointF(inChart.x(), area.bottom()));
    cursorLine_->setLine(QLineF(top, bottom));
    cursorLine_->show();
}

void ArchiveChart::wheelEvent(QWheelEvent* event) {
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0) {
        event->ignore();
        return;
    }
    ZoomBy(std::pow(kWheelStep, notches), TimeAt(event->position().x()));
    event->accept();
}

void ArchiveChart::mousePressEvent(QMouseEvent* event) {
    const QRectF area = chart()->plotArea();
    const QPointF inChart = chart()->mapFromScene(mapToScene(event->position().toPoint()));
    if (!area.contains(inChart)) {
        QChartView::mousePressEvent(event);  // the legend's entries
        return;
    }
    dragStart_ = event->position().toPoint();
    dragFrom_ = viewFrom_;
    dragTo_ = viewTo_;
    const bool pan =
        event->button() == Qt::RightButton || event->button() == Qt::MiddleButton ||
        (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ShiftModifier));
    if (pan) {
        drag_ = Drag::kPan;
        setCursor(Qt::ClosedHandCursor);
    } else if (event->button() == Qt::LeftButton) {
        drag_ = Drag::kZoomBand;
        band_->setGeometry(QRect(dragStart_, QSize(1, 1)));
        band_->show();
    }
    event->accept();
}

void ArchiveChart::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const QRectF area = chart()->plotArea();
    if (drag_ == Drag::kZoomBand) {
        const QRect plot = mapFromScene(chart()->mapToScene(area).boundingRect()).boundingRect();
        const int left = std::clamp(std::min(at.x(), dragStart_.x()), plot.left(), plot.right());
        const int right = std::clamp(std::max(at.x(), dragStart_.x()), plot.left(), plot.right());
        band_->setGeometry(QRect(QPoint(left, plot.top()), QPoint(right, plot.bottom())));
    } else if (drag_ == Drag::kPan && area.width() > 0) {
        const double shift = (at.x() - dragStart_.x()) / area.width() * (dragTo_ - dragFrom_);
        SetView(dragFrom_ - shift, dragTo_ - shift);
    }
    MoveCursorLine(at.x());
    if (cursorLine_->isVisible())
        Q_EMIT Readout(ReadoutAt(TimeAt(at.x())));
    QChartView::mouseMoveEvent(event);
}

void ArchiveChart::mouseReleaseEvent(QMouseEvent* event) {
    if (drag_ == Drag::kZoomBand) {
        band_->hide();
        const QRect chosen = band_->geometry();
        if (chosen.width() >= kMinimumBand)
            SetView(TimeAt(chosen.left()), TimeAt(chosen.right()));
    }
    if (drag_ != Drag::kNone) {
        drag_ = Drag::kNone;
        unsetCursor();
        event->accept();
        return;
    }
    QChartView::mouseReleaseEvent(event);
}

void ArchiveChart::leaveEvent(QEvent* event) {
    cursorLine_->hide();
    Q_EMIT Readout(QString());
    QChartView::leaveEvent(event);
}

void ArchiveChart::resizeEvent(QResizeEvent* event) {
    QChartView::resizeEvent(event);
    cursorLine_->hide();
}

}  // namespace vs::gui
