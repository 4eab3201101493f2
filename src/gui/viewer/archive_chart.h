// The plot of an archive: every stored measurement against time, one value axis per unit, on
// a date-time axis in local time. The chart never holds the whole archive: each redraw takes
// the samples in view and hands the line series two points per pixel column (the smallest
// and the largest value), so a full memory of 65,000 samples draws as fast as a short one and
// every extreme stays in the picture.
//
// Mouse: the wheel zooms around the cursor, dragging with the left button zooms to the band
// dragged over, dragging with the right or middle button (or Shift and the left) pans. The
// legend's entries switch their series on and off. The cursor's time and the values there are
// reported through Readout.
#pragma once

#include <vector>

#include <QChartView>
#include <QList>
#include <QPointF>
#include <QString>

#include "archive/archive_series.h"
#include "archive/series_reduction.h"

class QDateTimeAxis;
class QGraphicsLineItem;
class QLineSeries;
class QRubberBand;
class QValueAxis;

namespace vs::gui {

class ArchiveChart : public QChartView {
    Q_OBJECT
public:
    // `series` must outlive the chart.
    explicit ArchiveChart(const ArchiveSeries& series, QWidget* parent = nullptr);

    double ViewFrom() const { return viewFrom_; }
    double ViewTo() const { return viewTo_; }
    // The time span of the whole archive (a little more than a sample wide at the least).
    double FullFrom() const { return fullFrom_; }
    double FullTo() const { return fullTo_; }
    bool Zoomed() const;

    // Shows `from` to `to` (calendar seconds), kept within the archive and no narrower than a
    // few samples.
    void SetView(double from, double to);
    void ResetZoom();
    // Narrows (factor below 1) or widens the view, keeping the time `anchor` where it is.
    void ZoomBy(double factor, double anchor);

    // The units of temperature in the archive that exclude each other ("°C", "°F"): empty
    // when there is only one. The first is shown at the start.
    const QStringList& TemperatureUnits() const { return temperatureUnits_; }
    QString TemperatureUnit() const { return temperatureUnit_; }
    void SetTemperatureUnit(const QString& unit);

    // Series by the archive's series number; hidden series (legend, temperature choice) are
    // not drawn and not redrawn.
    QLineSeries* Line(std::size_t series) const { return lines_[series]; }
    bool SeriesShown(std::size_t series) const;
    void SetSeriesShown(std::size_t series, bool shown);
    QValueAxis* AxisFor(std::size_t series) const;
    QDateTimeAxis* TimeAxis() const { return timeAxis_; }

    // The text of the read-out at time `seconds`: the nearest sample's time and the shown
    // series' values there.
    QString ReadoutAt(double seconds) const;
    // The time under the x position of a point of the view.
    double TimeAt(double x) const;

Q_SIGNALS:
    void ViewChanged(double from, double to);
    void Readout(const QString& text);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class Drag { kNone, kZoomBand, kPan };

    void BuildSeries();
    void Redraw();
    void FitValueAxes();
    void UpdateLegendMarker(std::size_t series);
    void MoveCursorLine(double x);

    const ArchiveSeries& series_;
    std::vector<QLineSeries*> lines_;
    std::vector<QValueAxis*> seriesAxis_;  // per series
    std::vector<QValueAxis*> valueAxes_;   // per unit
    std::vector<bool> legendShown_;        // per series, as the legend has it
    QDateTimeAxis* timeAxis_ = nullptr;
    QStringList temperatureUnits_;
    QString temperatureUnit_;

    double fullFrom_ = 0;
    double fullTo_ = 0;
    double minimumSpan_ = 1;
    double viewFrom_ = 0;
    double viewTo_ = 1;
    std::vector<ReducedPoint> reduced_;   // scratch of Redraw
    std::vector<QList<QPointF>> points_;  // per series, what Redraw gives it
    int columns_ = 0;                     // the plot's width at the last redraw
    bool redrawing_ = false;

    Drag drag_ = Drag::kNone;
    QPoint dragStart_;
    double dragFrom_ = 0;
    double dragTo_ = 0;
    QRubberBand* band_ = nullptr;
    QGraphicsLineItem* cursorLine_ = nullptr;
};

}  // namespace vs::gui
