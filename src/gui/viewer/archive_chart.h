// The plot of an archive: every stored measurement against time, one value axis per unit, on
// a time axis with round ticks in the chosen clock. The chart never holds the whole archive:
// each redraw takes the samples in view and hands the line series two points per pixel
// column (the smallest and the largest value), so a full memory of 65,000 samples draws as
// fast as a short one and every extreme stays in the picture. A sample that has no
// neighbour to draw a line to is drawn as a marker (reduced_lines.h draws them).
//
// Mouse: the wheel zooms around the cursor, dragging with the left button zooms to the band
// dragged over, dragging with the right or middle button (or Shift and the left) pans. The
// legend's entries switch their series on and off. A box beside the cursor reads out the
// time and the shown series' values of the sample nearest to it. Colours follow the palette.
#pragma once

#include <optional>
#include <vector>

#include <QChartView>
#include <QList>
#include <QPointF>
#include <QString>

#include "archive/archive_series.h"
#include "archive/iso_time.h"
#include "archive/series_reduction.h"

class QCategoryAxis;
class QGraphicsLineItem;
class QGraphicsRectItem;
class QGraphicsTextItem;
class QLineSeries;
class QRubberBand;
class QValueAxis;

namespace vs::gui {

class ReducedLines;

class ArchiveChart : public QChartView {
    Q_OBJECT
public:
    // `series` must outlive the chart. `zoneName` titles the time axis.
    ArchiveChart(const ArchiveSeries& series, TimeBase base, const QString& zoneName,
                 QWidget* parent = nullptr);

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
    // The same around the time under `x` (a position in the view), which stays under it
    // however the axes' labels change the plot's width.
    void ZoomAt(double factor, double x);

    // The units of temperature in the archive that exclude each other ("°C", "°F"): empty
    // when there is only one. The first is shown at the start.
    const QStringList& TemperatureUnits() const { return temperatureUnits_; }
    QString TemperatureUnit() const { return temperatureUnit_; }
    void SetTemperatureUnit(const QString& unit);
    // False for the series in the temperature unit not chosen.
    bool Listed(std::size_t series) const;

    // Series by the archive's series number; hidden series (legend, temperature choice) are
    // not drawn and not redrawn. A series and its twin in the other temperature unit share
    // colour, side and legend state.
    QLineSeries* Line(std::size_t series) const { return lines_[series]; }
    bool SeriesShown(std::size_t series) const;
    void SetSeriesShown(std::size_t series, bool shown);
    QValueAxis* AxisFor(std::size_t series) const;
    // What the plot draws of a series: the reduced points (milliseconds, value) of the view,
    // none while it is hidden. A single point is drawn as a marker.
    const QList<QPointF>& Points(std::size_t series) const;
    QCategoryAxis* TimeAxis() const { return timeAxis_; }

    // The same view, temperature unit and hidden series as `other`, a chart of the same
    // archive read in another clock: the view keeps its place relative to the first sample.
    void AdoptState(const ArchiveChart& other);

    // The read-out at time `seconds`: the nearest sample's time, then a line per shown series
    // with its value there.
    QString ReadoutAt(double seconds) const;
    // What the box beside the cursor reads now; empty while it is hidden.
    QString Readout() const;
    // The time under the x position of a point of the view.
    double TimeAt(double x) const;

    // Lays out and fills the plot now, if it has not been since its size last changed.
    void EnsureDrawn();

Q_SIGNALS:
    void ViewChanged(double from, double to);
    // The temperature unit or a series' legend state changed.
    void SeriesChanged();

protected:
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    enum class Drag { kNone, kZoomBand, kPan };
    struct Anchor {
        double x;     // in the view
        double time;  // to stay under it
    };

    void BuildSeries();
    void Redraw();
    void UpdateAxes(int columns);
    void UpdateTimeAxis(int columns);
    void FillLines(int columns);
    void LayOut();
    void KeepAnchor();
    void UpdateLegendMarker(std::size_t series);
    void UpdateCursor();
    void ApplyPalette();
    double ChartX(double x) const;

    const ArchiveSeries& series_;
    TimeBase base_;
    std::vector<QLineSeries*> lines_;
    std::vector<QValueAxis*> seriesAxis_;  // per series
    std::vector<std::size_t> group_;       // per series: its colour and legend group
    std::vector<QValueAxis*> valueAxes_;   // per unit
    std::vector<bool> groupShown_;         // per group, as the legend has it
    QCategoryAxis* timeAxis_ = nullptr;
    QStringList temperatureUnits_;
    QString temperatureUnit_;

    double fullFrom_ = 0;
    double fullTo_ = 0;
    double minimumSpan_ = 1;
    double viewFrom_ = 0;
    double viewTo_ = 1;
    ReducedLines* drawn_ = nullptr;
    std::vector<ReducedPoint> reduced_;  // scratch of FillLines
    int columns_ = 0;                    // the plot's width when the lines were filled
    bool redrawing_ = false;
    std::optional<Anchor> anchor_;

    Drag drag_ = Drag::kNone;
    QPoint dragStart_;
    double dragFrom_ = 0;
    double dragTo_ = 0;
    QRubberBand* band_ = nullptr;
    QGraphicsLineItem* cursorLine_ = nullptr;
    QGraphicsRectItem* readoutBox_ = nullptr;
    QGraphicsTextItem* readoutText_ = nullptr;
    std::optional<QPoint> cursor_;  // where the mouse is over the view
    QString readout_;
};

}  // namespace vs::gui
