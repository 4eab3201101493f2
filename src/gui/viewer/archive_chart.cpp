#include "gui/viewer/archive_chart.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QCategoryAxis>
#include <QChart>
#include <QGraphicsLayout>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsTextItem>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMouseEvent>
#include <QRubberBand>
#include <QSet>
#include <QTextDocument>
#include <QValueAxis>
#include <QWheelEvent>

#include "archive/time_ticks.h"
#include "archive/value_ticks.h"
#include "gui/viewer/reduced_lines.h"
#include "gui/viewer/viewer_texts.h"

namespace vs::gui {

namespace {

constexpr double kWheelStep = 0.8;  // the view's width after one notch of the wheel
constexpr int kMinimumBand = 10;    // pixels a zoom band must span to count: not a shaky click
constexpr int kTickSpacing = 110;   // pixels a time label needs, a date under it included

// Twelve colours that stay apart on white and on a dark background, enough for the largest
// layouts.
constexpr QRgb kSeriesColours[] = {0x1f77b4, 0xd62728, 0x2ca02c, 0xff7f0e, 0x9467bd, 0x8c564b,
                                   0xe377c2, 0x17becf, 0xbcbd22, 0x7f7f7f, 0x5b6ee1, 0xad494a};

bool IsTemperatureUnit(const std::string& unit) {
    return unit ==
               "\xC2\xB0"
               "C" ||
           unit ==
               "\xC2\xB0"
               "F";
}

}  // namespace

ArchiveChart::ArchiveChart(const ArchiveSeries& series, TimeBase base, const QString& zoneName,
                           QWidget* parent)
    : QChartView(parent), series_(series), base_(base) {
    auto* chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->legend()->setAlignment(Qt::AlignBottom);
    setChart(chart);
    setRenderHint(QPainter::Antialiasing, true);
    setRubberBand(QChartView::NoRubberBand);
    setMouseTracking(true);
    setMinimumSize(280, 150);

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
    drawn_ = new ReducedLines(chart);
    timeAxis_->setTitleText(QStringLiteral("Time (%1)").arg(zoneName));
    band_ = new QRubberBand(QRubberBand::Rectangle, this);
    cursorLine_ = new QGraphicsLineItem;
    cursorLine_->setZValue(100);
    cursorLine_->hide();
    chart->scene()->addItem(cursorLine_);
    readoutBox_ = new QGraphicsRectItem;
    readoutBox_->setZValue(101);
    readoutBox_->hide();
    readoutText_ = new QGraphicsTextItem(readoutBox_);
    chart->scene()->addItem(readoutBox_);
    ApplyPalette();

    // The axes get their ranges now, so that the first layout already makes room for their
    // labels; the lines are filled once the plot has its size, not at every size it passes
    // through on the way. The width also moves by a few pixels whenever the labels change
    // with a redraw; a column a little wider or narrower than a pixel draws the same
    // picture, so only a real resize fills the lines again.
    UpdateAxes(std::max(width(), 100));
    connect(chart, &QChart::plotAreaChanged, this, [this](const QRectF& area) {
        const double width = area.width();
        if (redrawing_)
            return;
        if (width > 0 && std::abs(width - columns_) > std::max(8.0, 0.05 * columns_)) {
            Redraw();
        } else {
            drawn_->SetFrame(area, timeAxis_->min(), timeAxis_->max());
            UpdateCursor();
        }
    });
}

void ArchiveChart::BuildSeries() {
    QChart* chart = this->chart();
    timeAxis_ = new QCategoryAxis;
    timeAxis_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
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

    // One value axis per unit, left and right in turn; the two temperature units share a
    // place, so that switching between them moves no axis to the other side.
    int place = 0;
    int temperaturePlace = -1;
    for (const std::string& unit : units) {
        const bool alternative = temperatureUnits_.contains(QString::fromStdString(unit));
        int at = place;
        if (alternative && temperaturePlace >= 0) {
            at = temperaturePlace;
        } else {
            if (alternative)
                temperaturePlace = place;
            ++place;
        }
        auto* axis = new QValueAxis;
        axis->setTitleText(unit.empty() ? QStringLiteral("(no unit)")
                                        : QString::fromStdString(unit));
        axis->setLabelFormat(QStringLiteral("%g"));
        chart->addAxis(axis, at % 2 == 0 ? Qt::AlignLeft : Qt::AlignRight);
        valueAxes_.push_back(axis);
    }

    // A series in the second temperature unit is the twin of the one in the first that is
    // fed by the same channels and names the same quantity; the others have groups of their
    // own, in series order.
    const auto second = [&](std::size_t s) {
        return temperatureUnits_.size() == 2 &&
               QString::fromStdString(series_.Info(s).unit) == temperatureUnits_.back();
    };
    group_.assign(series_.SeriesCount(), 0);
    for (std::size_t s = 0; s < series_.SeriesCount(); ++s) {
        if (!second(s)) {
            group_[s] = groupShown_.size();
            groupShown_.push_back(true);
        }
    }
    for (std::size_t s = 0; s < series_.SeriesCount(); ++s) {
        if (!second(s))
            continue;
        const SeriesInfo& info = series_.Info(s);
        group_[s] = groupShown_.size();
        for (std::size_t t = 0; t < series_.SeriesCount(); ++t) {
            const SeriesInfo& other = series_.Info(t);
            if (!second(t) && QString::fromStdString(other.unit) == temperatureUnits_.front() &&
                other.inputs == info.inputs && other.quantity == info.quantity) {
                group_[s] = group_[t];
                break;
            }
        }
        if (group_[s] == groupShown_.size())
            groupShown_.push_back(true);
    }

    for (std::size_t s = 0; s < series_.SeriesCount(); ++s) {
        const SeriesInfo& info = series_.Info(s);
        auto* line = new QLineSeries;
        line->setName(QString::fromStdString(info.column));
        chart->addSeries(line);
        // Empty: the legend's entry and the colour of what ReducedLines draws.
        line->setPen(QPen(QColor(kSeriesColours[group_[s] % std::size(kSeriesColours)]), 1.0));
        line->attachAxis(timeAxis_);
        const auto unit = std::find(units.begin(), units.end(), info.unit) - units.begin();
        QValueAxis* axis = valueAxes_[static_cast<std::size_t>(unit)];
        line->attachAxis(axis);
        lines_.push_back(line);
        seriesAxis_.push_back(axis);
        for (QLegendMarker* marker : chart->legend()->markers(line)) {
            connect(marker, &QLegendMarker::clicked, this,
                    [this, s] { SetSeriesShown(s, !groupShown_[group_[s]]); });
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

bool ArchiveChart::Listed(std::size_t series) const {
    const QString unit = QString::fromStdString(series_.Info(series).unit);
    return !temperatureUnits_.contains(unit) || unit == temperatureUnit_;
}

QValueAxis* ArchiveChart::AxisFor(std::size_t series) const {
    return seriesAxis_[series];
}

void ArchiveChart::SetSeriesShown(std::size_t series, bool shown) {
    groupShown_[group_[series]] = shown;
    for (std::size_t s = 0; s < lines_.size(); ++s)
        UpdateLegendMarker(s);
    Redraw();
    Q_EMIT SeriesChanged();
}

void ArchiveChart::SetTemperatureUnit(const QString& unit) {
    if (!temperatureUnits_.contains(unit) || unit == temperatureUnit_)
        return;
    temperatureUnit_ = unit;
    for (std::size_t s = 0; s < lines_.size(); ++s)
        UpdateLegendMarker(s);
    Redraw();
    Q_EMIT SeriesChanged();
}

void ArchiveChart::AdoptState(const ArchiveChart& other) {
    groupShown_ = other.groupShown_;
    if (!other.temperatureUnit_.isEmpty())
        temperatureUnit_ = other.temperatureUnit_;
    for (std::size_t s = 0; s < lines_.size(); ++s)
        UpdateLegendMarker(s);
    const double shift = fullFrom_ - other.fullFrom_;
    viewFrom_ = other.viewFrom_ + shift;
    viewTo_ = other.viewTo_ + shift;
    UpdateAxes(std::max(columns_, 100));
    Redraw();
}

// A series is drawn when its legend entry is on and its unit is not the temperature unit
// that was not chosen; that one's series leave the legend as well.
void ArchiveChart::UpdateLegendMarker(std::size_t series) {
    const bool listed = Listed(series);
    const bool on = groupShown_[group_[series]];
    lines_[series]->setVisible(on && listed);
    for (QLegendMarker* marker : chart()->legend()->markers(lines_[series])) {
        marker->setVisible(listed);
        QColor label = chart()->legend()->labelColor();
        QColor swatch = lines_[series]->color();
        if (!on) {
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
    if (start == viewFrom_ && start + span == viewTo_) {
        anchor_.reset();
        return;
    }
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

void ArchiveChart::ZoomAt(double factor, double x) {
    const double anchor = std::clamp(TimeAt(x), viewFrom_, viewTo_);
    anchor_ = Anchor{x, anchor};
    ZoomBy(factor, anchor);
}

void ArchiveChart::EnsureDrawn() {
    LayOut();
    const double width = chart()->plotArea().width();
    if (width > 0 && std::abs(width - columns_) > std::max(8.0, 0.05 * columns_))
        Redraw();
}

// The chart lays itself out when the event loop comes round; here it is done at once, so
// that the lines are filled for the plot's final width and filled only once.
void ArchiveChart::LayOut() {
    if (QGraphicsLayout* layout = chart()->layout())
        layout->activate();
}

void ArchiveChart::Redraw() {
    if (redrawing_)
        return;
    redrawing_ = true;
    // Move the axes and lay the chart out first, then reduce the samples for the plot's
    // final width.
    const QRectF before = chart()->plotArea();
    UpdateAxes(before.width() > 0 ? static_cast<int>(before.width()) : std::max(width(), 100));
    LayOut();
    KeepAnchor();
    const QRectF area = chart()->plotArea();
    FillLines(area.width() > 0 ? static_cast<int>(area.width()) : std::max(width(), 100));
    redrawing_ = false;
    UpdateCursor();
}

// The wheel's time under the wheel: the new labels may have made the plot narrower or wider,
// which would move every time under a fixed pixel. The view slides so that it is back. The
// slide may change the value axes' labels once more, and the next slide back again, so the
// last one moves the time axis only: the value ranges are then those of a view a few pixels
// off, which draws the same.
void ArchiveChart::KeepAnchor() {
    if (!anchor_)
        return;
    const Anchor anchor = *anchor_;
    anchor_.reset();
    for (int pass = 0; pass < 2; ++pass) {
        const QRectF area = chart()->plotArea();
        if (area.width() <= 0)
            return;
        const double span = viewTo_ - viewFrom_;
        const double fraction = (ChartX(anchor.x) - area.left()) / area.width();
        const double from = std::clamp(anchor.time - fraction * span, fullFrom_,
                                       std::max(fullFrom_, fullTo_ - span));
        if (std::abs(from - viewFrom_) < span * 1e-9)
            return;
        viewFrom_ = from;
        viewTo_ = from + span;
        if (pass == 0) {
            UpdateAxes(static_cast<int>(area.width()));
        } else {
            UpdateTimeAxis(static_cast<int>(area.width()));
        }
        LayOut();
    }
}

void ArchiveChart::UpdateAxes(int columns) {
    const SampleRange range = series_.Between(viewFrom_, viewTo_);
    std::vector<double> lowest(valueAxes_.size(), std::numeric_limits<double>::infinity());
    std::vector<double> highest(valueAxes_.size(), -std::numeric_limits<double>::infinity());
    std::vector<bool> used(valueAxes_.size(), false);
    for (std::size_t s = 0; s < lines_.size(); ++s) {
        if (!lines_[s]->isVisible())
            continue;
        const auto a = static_cast<std::size_t>(
            std::find(valueAxes_.begin(), valueAxes_.end(), seriesAxis_[s]) - valueAxes_.begin());
        used[a] = true;
        const auto values = series_.Values(s);
        for (std::uint32_t i = range.first; i < range.end; ++i) {
            const float v = values[i];
            if (v < lowest[a])
                lowest[a] = v;
            if (v > highest[a])
                highest[a] = v;
        }
    }
    const double height = chart()->plotArea().height();
    // A label every 30 pixels at the most.
    const int target = height > 0 ? std::clamp(static_cast<int>(height / 30), 3, 12) : 6;
    for (std::size_t a = 0; a < valueAxes_.size(); ++a) {
        QValueAxis* axis = valueAxes_[a];
        if (axis->isVisible() != used[a])
            axis->setVisible(used[a]);
        if (!used[a] || !(lowest[a] <= highest[a]))
            continue;
        // A little room above and below the lines, then out to round ticks. An axis lays
        // out all its labels again on each change of range or tick count, so only a change
        // is passed on.
        const double margin = (highest[a] - lowest[a]) * 0.03;
        const ValueTicks ticks = NiceValueTicks(lowest[a] - margin, highest[a] + margin, target);
        if (axis->tickCount() != ticks.count)
            axis->setTickCount(ticks.count);
        if (axis->min() != ticks.min || axis->max() != ticks.max)
            axis->setRange(ticks.min, ticks.max);
    }
    UpdateTimeAxis(columns);
}

void ArchiveChart::UpdateTimeAxis(int columns) {
    const std::vector<TimeTick> ticks =
        TimeTicks(viewFrom_, viewTo_, std::max(2, columns / kTickSpacing), base_);
    for (const QString& label : timeAxis_->categoriesLabels())
        timeAxis_->remove(label);
    timeAxis_->setStartValue(viewFrom_ * 1000 - 1);
    // Category names must differ; a time that the clock shows twice in autumn gets an
    // invisible mark.
    QSet<QString> names;
    for (const TimeTick& tick : ticks) {
        QString name = QString::fromStdString(tick.text);
        if (!tick.zone.empty())
            name += QLatin1Char(' ') + QString::fromStdString(tick.zone);
        if (!tick.date.empty())
            name += QStringLiteral("<br>") + QString::fromStdString(tick.date);
        while (names.contains(name))
            name += QChar(0x200B);
        names.insert(name);
        timeAxis_->append(name, tick.at * 1000);
    }
    timeAxis_->setRange(viewFrom_ * 1000, viewTo_ * 1000);
}

void ArchiveChart::FillLines(int columns) {
    columns_ = columns;
    // One sample more on each side, so the lines run on to the plot's edges.
    SampleRange range = series_.Between(viewFrom_, viewTo_);
    range.first = range.first > 0 ? range.first - 1 : 0;
    range.end = std::min(range.end + 1, series_.SampleCount());
    const auto times = series_.Times();
    std::vector<ReducedLines::Line> lines(lines_.size());
    for (std::size_t s = 0; s < lines_.size(); ++s) {
        ReducedLines::Line& line = lines[s];
        line.colour = lines_[s]->color();
        line.axis = seriesAxis_[s];
        line.shown = lines_[s]->isVisible();
        if (!line.shown)
            continue;
        ReduceMinMax(times, series_.Values(s), range, viewFrom_, viewTo_, columns, reduced_);
        line.points.reserve(static_cast<qsizetype>(reduced_.size()));
        for (const ReducedPoint& point : reduced_)
            line.points.append(QPointF(times[point.sample] * 1000.0, point.value));
    }
    drawn_->SetLines(std::move(lines), chart()->plotArea(), timeAxis_->min(), timeAxis_->max());
}

const QList<QPointF>& ArchiveChart::Points(std::size_t series) const {
    static const QList<QPointF> none;
    const auto& lines = drawn_->Lines();
    return series < lines.size() ? lines[series].points : none;
}

double ArchiveChart::ChartX(double x) const {
    return chart()->mapFromScene(mapToScene(QPoint(static_cast<int>(x), 0))).x();
}

double ArchiveChart::TimeAt(double x) const {
    const QRectF area = chart()->plotArea();
    if (area.width() <= 0)
        return viewFrom_;
    return viewFrom_ + (ChartX(x) - area.left()) / area.width() * (viewTo_ - viewFrom_);
}

QString ArchiveChart::ReadoutAt(double seconds) const {
    const auto times = series_.Times();
    if (times.empty())
        return {};
    auto next = std::lower_bound(times.begin(), times.end(), seconds);
    if (next == times.end() || (next != times.begin() && seconds - *(next - 1) < *next - seconds))
        --next;
    const auto sample = static_cast<std::size_t>(next - times.begin());
    QString text = SampleTimeText(*next, base_);
    for (std::size_t s = 0; s < lines_.size(); ++s) {
        if (!lines_[s]->isVisible())
            continue;
        text += QLatin1Char('\n') + QString::fromStdString(series_.Info(s).column) +
                QStringLiteral(": ") + ValueText(series_.Values(s)[sample]);
    }
    return text;
}

QString ArchiveChart::Readout() const {
    return readoutBox_->isVisible() ? readout_ : QString();
}

// The cursor line and the read-out beside it, for where the mouse is and what the plot shows
// now: after every change of the view, the units or the series shown.
void ArchiveChart::UpdateCursor() {
    const QRectF area = chart()->plotArea();
    const double x = cursor_ ? ChartX(cursor_->x()) : 0;
    if (!cursor_ || area.width() <= 0 || x < area.left() || x > area.right()) {
        cursorLine_->hide();
        readoutBox_->hide();
        return;
    }
    cursorLine_->setLine(QLineF(chart()->mapToScene(QPointF(x, area.top())),
                                chart()->mapToScene(QPointF(x, area.bottom()))));
    cursorLine_->show();

    readout_ = ReadoutAt(TimeAt(cursor_->x()));
    const QStringList lines = readout_.split(QLatin1Char('\n'));
    QString html = QStringLiteral("<b>%1</b>").arg(lines.value(0).toHtmlEscaped());
    int k = 1;
    for (std::size_t s = 0; s < lines_.size() && k < lines.size(); ++s) {
        if (!lines_[s]->isVisible())
            continue;
        html += QStringLiteral("<br><span style=\"color:%1\">&#9632;</span>&nbsp;%2")
                    .arg(lines_[s]->color().name(), lines[k++].toHtmlEscaped());
    }
    readoutText_->setHtml(html);
    const QRectF text = readoutText_->boundingRect();
    // Beside the cursor, on the side with room, inside the plot's top edge.
    const double gap = 12;
    double left = x + gap;
    if (left + text.width() > area.right() && x - gap - text.width() >= area.left())
        left = x - gap - text.width();
    const QPointF at = chart()->mapToScene(QPointF(left, area.top() + 4));
    readoutBox_->setRect(QRectF(QPointF(0, 0), text.size()));
    readoutBox_->setPos(at);
    readoutBox_->show();
}

// The plot in the palette's colours: a dark theme gets a dark plot.
void ArchiveChart::ApplyPalette() {
    const QPalette colours = palette();
    const QColor base = colours.color(QPalette::Base);
    const QColor text = colours.color(QPalette::Text);
    QColor grid = text;
    grid.setAlphaF(0.15);
    QColor axisLine = text;
    axisLine.setAlphaF(0.5);
    QChart* chart = this->chart();
    chart->setBackgroundBrush(base);
    chart->setBackgroundPen(Qt::NoPen);
    chart->setPlotAreaBackgroundVisible(false);
    setBackgroundBrush(base);
    chart->legend()->setLabelColor(text);
    QList<QAbstractAxis*> axes;
    axes << timeAxis_;
    for (QValueAxis* axis : valueAxes_)
        axes << axis;
    // Cosmetic pens: a pen of width 1 that scales is stroked as an outline, which made the
    // grid cost more to draw than the data.
    QPen gridPen(grid, 1);
    gridPen.setCosmetic(true);
    QPen linePen(axisLine, 1);
    linePen.setCosmetic(true);
    for (QAbstractAxis* axis : axes) {
        axis->setLabelsColor(text);
        axis->setTitleBrush(text);
        axis->setLinePen(linePen);
        axis->setGridLinePen(gridPen);
    }
    QColor cursor = text;
    cursor.setAlphaF(0.4);
    QPen cursorPen(cursor, 1, Qt::DashLine);
    cursorPen.setCosmetic(true);
    cursorLine_->setPen(cursorPen);
    QColor box = colours.color(QPalette::ToolTipBase);
    box.setAlphaF(0.92);
    readoutBox_->setBrush(box);
    readoutBox_->setPen(QPen(axisLine, 1));
    readoutText_->setDefaultTextColor(colours.color(QPalette::ToolTipText));
    for (std::size_t s = 0; s < lines_.size(); ++s)
        UpdateLegendMarker(s);
}

void ArchiveChart::changeEvent(QEvent* event) {
    QChartView::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        ApplyPalette();
}

void ArchiveChart::wheelEvent(QWheelEvent* event) {
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0) {
        event->ignore();
        return;
    }
    ZoomAt(std::pow(kWheelStep, notches), event->position().x());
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
    }
    event->accept();
}

void ArchiveChart::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const QRectF area = chart()->plotArea();
    cursor_ = at;
    if (drag_ == Drag::kZoomBand) {
        const QRect plot = mapFromScene(chart()->mapToScene(area).boundingRect()).boundingRect();
        const int left = std::clamp(std::min(at.x(), dragStart_.x()), plot.left(), plot.right());
        const int right = std::clamp(std::max(at.x(), dragStart_.x()), plot.left(), plot.right());
        band_->setGeometry(QRect(QPoint(left, plot.top()), QPoint(right, plot.bottom())));
        band_->setVisible(right - left >= kMinimumBand);
    } else if (drag_ == Drag::kPan && area.width() > 0) {
        const double shift = (at.x() - dragStart_.x()) / area.width() * (dragTo_ - dragFrom_);
        SetView(dragFrom_ - shift, dragTo_ - shift);
    }
    UpdateCursor();
    QChartView::mouseMoveEvent(event);
}

void ArchiveChart::mouseReleaseEvent(QMouseEvent* event) {
    if (drag_ == Drag::kZoomBand) {
        const QRect chosen = band_->geometry();
        const bool wide = band_->isVisible() && chosen.width() >= kMinimumBand;
        band_->hide();
        if (wide)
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
    cursor_.reset();
    UpdateCursor();
    QChartView::leaveEvent(event);
}

}  // namespace vs::gui
