// The viewer of one archive: its tables, the plot drawn from the reduction, zooming, the
// temperature choice, the legend, and what it writes. Runs offscreen and, in a second ctest
// entry, on a real X display.
#include <QBuffer>
#include <QCategoryAxis>
#include <QClipboard>
#include <QDateTimeAxis>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QValueAxis>
#include <QWheelEvent>

#include "archive/archive_export.h"
#include "archive/measurement_columns.h"
#include "archive/stored_measurements.h"
#include "gui/viewer/archive_chart.h"
#include "gui/viewer/archive_viewer.h"
#include "gui/viewer/sample_table_model.h"
#include "gui/viewer/statistics_model.h"
#include "gui/viewer/viewer_texts.h"
#include "gui_test_support.h"
#include "support/image_fixtures.h"

using namespace vs;
using namespace vs::gui;
using namespace vs::test;
using vs::gui::test::TemporarySettings;

namespace {

// Builds the archive of CyclePlan()'s default arguments and hands the image over to the viewer, so
// tests read it back through viewer->Image(). Returns null when the image cannot be loaded.
std::unique_ptr<ArchiveViewer> FullViewer() {
    auto image = LoadBuilt(CyclePlan());
    if (image == nullptr)
        return nullptr;
    auto viewer = std::make_unique<ArchiveViewer>(std::move(image), QString());
    // The unique_ptr owns the viewer. With delete-on-close left on, a close would delete the
    // window and the pointer would then delete it a second time.
    viewer->setAttribute(Qt::WA_DeleteOnClose, false);
    return viewer;
}

// Finds the first series measured in the given unit, comparing the UTF-8 text byte for byte. When
// there is none it returns SeriesCount(), one past the last index, so a result that may be missing
// has to be compared with the count before it is used.
std::size_t SeriesWithUnit(const ArchiveSeries& series, const char* unit) {
    for (std::size_t s = 0; s < series.SeriesCount(); ++s) {
        if (series.Info(s).unit == unit)
            return s;
    }
    return series.SeriesCount();
}

// Falls back to series 0 when no series is shown, so the result alone does not prove that the
// series is visible.
std::size_t FirstShown(const ArchiveChart* chart, const ArchiveSeries& series) {
    for (std::size_t s = 0; s < series.SeriesCount(); ++s) {
        if (chart->SeriesShown(s))
            return s;
    }
    return 0;
}

// Sends the wheel event straight to the viewport and returns once it has been handled, so the
// caller can read the new view at once. Positive notches roll forward, negative ones back.
void Wheel(ArchiveChart* chart, QPoint at, int notches) {
    // Qt counts wheel angles in eighths of a degree, and a usual notch of 15 degrees gives 120.
    // Three notches therefore arrive as one event with a delta of 360, not as three events.
    QWheelEvent event(at, chart->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(chart->viewport(), &event);
}

// Turns fractions of the plot area into a viewport pixel: fx runs from the left edge, fy from the
// top. With a plot starting at 60 and 800 wide, fx 0.3 gives 60 + 240 = 300 in the chart's own
// coordinates. The plot area depends on the layout, so the window should be shown and sized first,
// and the result is rounded to a whole pixel.
QPoint PlotPoint(ArchiveChart* chart, double fx, double fy) {
    const QRectF area = chart->chart()->plotArea();
    return chart->mapFromScene(chart->chart()->mapToScene(
        QPointF(area.left() + fx * area.width(), area.top() + fy * area.height())));
}

}  // namespace

// Qt Test calls each private slot as a test, and a slot ending in _data supplies the rows for the
// one it is named after. Every test builds its own viewer. Those that measure pixels or send mouse
// events first wait until the window is exposed, because the plot area is settled only by then.
class ArchiveViewerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Checks what the viewer displays against values computed directly from the same image, so the
    // table model and the archive functions must agree cell by cell.
    void SummaryAndSampleTableServeTheArchive() {
        auto viewer = FullViewer();
        QVERIFY(viewer != nullptr);
        const LoggerImage& image = viewer->Image();
        QCOMPARE(viewer->SummaryField(QStringLiteral("Points")),
                 QString::number(image.PointCount()));
        QCOMPARE(viewer->SummaryField(QStringLiteral("Description")), QStringLiteral("Greenhouse"));
        QCOMPARE(viewer->SummaryField(QStringLiteral("Wrapped")), QStringLiteral("no"));
        // Only the start of the text is fixed here; whatever the field adds after the seconds is
        // left open.
        QVERIFY(
            viewer->SummaryField(QStringLiteral("Interval")).startsWith(QStringLiteral("300 s")));

        SampleTableModel* samples = viewer->Samples();
        QCOMPARE(samples->rowCount(), static_cast<int>(image.PointCount()));
        QVERIFY(samples->rowCount() > 16000);
        const std::vector<std::uint32_t> stored = StoredMeasurements(image);
        // The sample number and the time take the first two columns, and the stored measurements
        // follow in order.
        QCOMPARE(samples->columnCount(), 2 + static_cast<int>(stored.size()));
        const std::vector<MeasurementLabel> labels = MeasurementLabels(image);
        // The first two rows and the last one catch a shift by one at either end; the spike's row
        // holds a value unlike its neighbours, so reading the wrong row shows up there.
        for (const int row : {0, 1, static_cast<int>(kSpikeSample), samples->rowCount() - 1}) {
            QCOMPARE(samples->index(row, 0).data().toInt(), row);
            QCOMPARE(samples->index(row, 1).data().toString(),
                     SampleTimeText(SampleSeconds(image, static_cast<std::uint32_t>(row)),
                                    TimeBase::kLocal));
            // The labels are indexed by measurement, not by table column, hence labels[stored[s]].
            // If stored were {0, 2}, column 3 would show measurement 2 and carry labels[2].
            for (std::size_t s = 0; s < stored.size(); ++s) {
                const int column = 2 + static_cast<int>(s);
                QCOMPARE(samples->index(row, column).data().toString(),
                         ValueText(image.SampleValue(static_cast<std::uint32_t>(row), stored[s])));
                QCOMPARE(samples->headerData(column, Qt::Horizontal).toString(),
                         QString::fromStdString(labels[stored[s]].column));
            }
        }
        // Scrolling to the end asks only for the rows in view.
        viewer->show();
        viewer->SampleTable()->scrollToBottom();
        // rowAt() gives -1 where there is no row, which fails here as well. With more than 16000
        // rows, a row among the last hundred in mid-view means that the table really reached the
        // end.
        QVERIFY(viewer->SampleTable()->rowAt(viewer->SampleTable()->viewport()->height() / 2) >
                samples->rowCount() - 100);
    }

    // The chart's points come from the reduction: a bounded number per series, and the
    // spike on channel 0 is among them although the plot is far narrower than the archive.
    void PlotKeepsEveryExtremeWithFewPoints() {
        auto viewer = FullViewer();
        viewer->resize(900, 700);
        viewer->show();
        QVERIFY(QTest::qWaitForWindowExposed(viewer.get()));
        ArchiveChart* chart = viewer->Chart();
        const ArchiveSeries& series = viewer->Series();
        // Read after the window is exposed: the width in pixels sets how many points the reduction
        // may keep.
        const int columns = static_cast<int>(chart->chart()->plotArea().width());
        QVERIFY(columns > 100);
        // The series keep their times in seconds, while the chart's time axis counts milliseconds.
        const double spikeTime = series.Times()[kSpikeSample] * 1000;
        for (std::size_t s = 0; s < series.SeriesCount(); ++s) {
            if (!chart->SeriesShown(s))
                continue;
            const QList<QPointF> points = chart->Points(s);
            // Two per column; the columns follow the plot's width to within a few pixels.
            QVERIFY(points.size() <= 2 * (columns + std::max(8, columns / 20)) + 4);
            // Only a series computed from channel 0 alone has to show the spike. One that also
            // takes another channel as input is left out.
            const bool fromChannel0 = series.Info(s).inputs == std::vector<std::uint16_t>{0};
            if (fromChannel0) {
                const float spike = series.Values(s)[kSpikeSample];
                QVERIFY2(std::any_of(points.begin(), points.end(),
                                     [&](const QPointF& p) {
                                         // Exact comparison is intended: the reduction must pick
                                         // stored samples, not averages or interpolated points.
                                         // The y value is narrowed back to float because QPointF
                                         // holds doubles while the series holds floats.
                                         return p.x() == spikeTime && float(p.y()) == spike;
                                     }),
                         series.Info(s).column.c_str());
                // And the value axis reaches it.
                QVERIFY(chart->AxisFor(s)->max() >= spike || chart->AxisFor(s)->min() <= spike);
            }
        }
    }

    // Both units are present as series all the time; choosing a unit decides which of them are
    // visible, together with their axes and legend entries.
    void TemperatureIsShownInOneUnitAtATime() {
        auto viewer = FullViewer();
        viewer->show();
        QVERIFY(QTest::qWaitForWindowExposed(viewer.get()));
        ArchiveChart* chart = viewer->Chart();
        const ArchiveSeries& series = viewer->Series();
        // The degree sign is spelled as its two UTF-8 bytes, and the literal is split after it
        // because a hex escape takes every hex digit that follows: "\xB0C" would be read as one
        // escape.
        const std::size_t celsius = SeriesWithUnit(series,
                                                   "\xC2\xB0"
                                                   "C");
        const std::size_t fahrenheit = SeriesWithUnit(series,
                                                      "\xC2\xB0"
                                                      "F");
        // Both are used as indices further down, so a missing unit has to stop the test here.
        QVERIFY(celsius < series.SeriesCount() && fahrenheit < series.SeriesCount());
        QCOMPARE(chart->TemperatureUnits(),
                 QStringList({QStringLiteral("°C"), QStringLiteral("°F")}));
        // Reads the chart afresh at each call, so the same lambda serves before and after the
        // switch.
        const auto shownUnits = [&] {
            QSet<QString> units;
            for (std::size_t s = 0; s < series.SeriesCount(); ++s) {
                if (chart->SeriesShown(s))
                    units << QString::fromStdString(series.Info(s).unit);
            }
            return units;
        };
        QVERIFY(shownUnits().contains(QStringLiteral("°C")));
        QVERIFY(!shownUnits().contains(QStringLiteral("°F")));
        // Humidity belongs to neither temperature unit and has to be visible beside the one
        // chosen.
        QVERIFY(shownUnits().contains(QStringLiteral("%")));
        chart->SetTemperatureUnit(QStringLiteral("°F"));
        QVERIFY(shownUnits().contains(QStringLiteral("°F")));
        QVERIFY(!shownUnits().contains(QStringLiteral("°C")));
        QVERIFY(!chart->AxisFor(celsius)->isVisible());
        QVERIFY(chart->AxisFor(fahrenheit)->isVisible());
        // Hiding the line is not enough: its legend entry has to go too, or the legend would offer
        // a unit that is not chosen.
        const auto markers = chart->chart()->legend()->markers(chart->Line(celsius));
        QVERIFY(!markers.isEmpty() && !markers[0]->isVisible());
    }

    // A series and its twin in the other unit: one side, one colour, one legend state; the
    // statistics list the unit shown.
    void TemperatureSwitchKeepsSidesColoursAndHiddenSeries() {
        auto viewer = FullViewer();
        viewer->show();
        QVERIFY(QTest::qWaitForWindowExposed(viewer.get()));
        ArchiveChart* chart = viewer->Chart();
        const ArchiveSeries& series = viewer->Series();
        // Goes through SeriesAt() because a row of the statistics is not a series index: the rows
        // cover only the unit shown, while the series include both.
        const auto listedUnits = [&] {
            QSet<QString> units;
            StatisticsModel* statistics = viewer->Statistics();
            for (int row = 0; row < statistics->rowCount(); ++row)
                units << QString::fromStdString(series.Info(statistics->SeriesAt(row)).unit);
            return units;
        };
        QVERIFY(listedUnits().contains(QStringLiteral("°C")));
        QVERIFY(!listedUnits().contains(QStringLiteral("°F")));
        // Two series are twins when they are computed from the same input channels and differ only
        // in unit. Collecting the pairs by inputs keeps the test independent of the order of the
        // series.
        std::vector<std::pair<std::size_t, std::size_t>> twins;  // °C, °F
        for (std::size_t c = 0; c < series.SeriesCount(); ++c) {
            for (std::size_t f = 0; f < series.SeriesCount(); ++f) {
                if (series.Info(c).unit ==
                        "\xC2\xB0"
                        "C" &&
                    series.Info(f).unit ==
                        "\xC2\xB0"
                        "F" &&
                    series.Info(c).inputs == series.Info(f).inputs)
                    twins.emplace_back(c, f);
            }
        }
        QVERIFY(!twins.empty());
        const auto [hidden, hiddenTwin] = twins.front();
        // Hidden before the spy is attached, so that the spy counts the unit switch alone.
        chart->SetSeriesShown(hidden, false);
        QSignalSpy changed(chart, &ArchiveChart::SeriesChanged);
        chart->SetTemperatureUnit(QStringLiteral("°F"));
        // The switch changes several series but must be announced once, as a single change.
        QCOMPARE(changed.count(), 1);
        QVERIFY(listedUnits().contains(QStringLiteral("°F")));
        QVERIFY(!listedUnits().contains(QStringLiteral("°C")));
        // The hidden state was set on the °C series and must carry over to its °F twin, which was
        // never switched off itself.
        QVERIFY(!chart->SeriesShown(hiddenTwin));
        // Covers the hidden pair too, since colour and axis side have to match whether or not the
        // line is visible.
        for (const auto& [c, f] : twins) {
            QCOMPARE(chart->Line(f)->color(), chart->Line(c)->color());
            QCOMPARE(chart->AxisFor(f)->alignment(), chart->AxisFor(c)->alignment());
            if (c != hidden)
                QVERIFY(chart->SeriesShown(f));
        }
    }

    void LegendEntriesSwitchTheirSeries() {
        auto viewer = FullViewer();
        viewer->show();
        QVERIFY(QTest::qWaitForWindowExposed(viewer.get()));
        ArchiveChart* chart = viewer->Chart();
        const std::size_t humidity = SeriesWithUnit(viewer->Series(), "%");
        QVERIFY(chart->SeriesShown(humidity));
        // value(0) yields null for an empty list, where operator[] would go out of bounds.
        QLegendMarker* marker = chart->chart()->legend()->markers(chart->Line(humidity)).value(0);
        QVERIFY(marker != nullptr);
        // Emits the marker's signal directly, which drives the same slots as a real click without
        // having to find the entry's position on screen.
        Q_EMIT marker->clicked();
        QVERIFY(!chart->SeriesShown(humidity));
        QVERIFY(marker->isVisible());  // still there, to switch it back on
        // The axis goes with the series, and the read-out below must drop it too.
        QVERIFY(!chart->AxisFor(humidity)->isVisible());
        QVERIFY(!chart->ReadoutAt(chart->FullFrom()).contains(QStringLiteral("RH")));
        Q_EMIT marker->clicked();
        QVERIFY(chart->SeriesShown(humidity));
    }

    // Wheel, band and drag change the view; the statistics follow it, "Reset zoom" returns.
    void ZoomingNarrowsTheStatistics() {
        auto viewer = FullViewer();
        viewer->resize(1000, 760);
        viewer->show();
        QVERIFY(QTest::qWaitForWindowExposed(viewer.get()));
        ArchiveChart* chart = viewer->Chart();
        StatisticsModel* statistics = viewer->Statistics();
        const ArchiveSeries& series = viewer->Series();
        // Before any zoom the statistics cover every sample.
        QCOMPARE(statistics->Range().Count(), series.SampleCount());
        QVERIFY(viewer->RangeLine()->text().startsWith(QStringLiteral("Whole archive")));

        Wheel(chart, PlotPoint(chart, 0.5, 0.5), 3);
        QVERIFY(chart->Zoomed());
        const double span = chart->ViewTo() - chart->ViewFrom();
        // Each notch keeps 0.8 of the span, so three leave 0.8 * 0.8 * 0.8 = 0.512 of the full
        // one.
        QVERIFY(std::abs(span / (chart->FullTo() - chart->FullFrom()) - 0.512) < 0.01);
        // The statistics must cover exactly the samples that Between() finds in the view, at both
        // ends.
        const SampleRange inView = series.Between(chart->ViewFrom(), chart->ViewTo());
        QCOMPARE(statistics->Range().first, inView.first);
        QCOMPARE(statistics->Range().end, inView.end);
        QVERIFY(viewer->RangeLine()->text().startsWith(QStringLiteral("Zoomed span")));
        const SeriesStatistics figures = statistics->Figures(0);
        QCOMPARE(figures.count, inView.Count());
        // The view is kept in seconds and the axis in milliseconds.
        QCOMPARE(chart->TimeAxis()->min(), chart->ViewFrom() * 1000);

        // A band over the middle tenth of the plot.
        const double before = chart->ViewFrom();
        // Press, move and release make up one band from 0.45 to 0.55 of the plot, so the new span
        // is a tenth of the previous one. The tolerance of 0.02 absorbs the rounding of both ends
        // to whole pixels.
        QTest::mousePress(chart->viewport(), Qt::LeftButton, {}, PlotPoint(chart, 0.45, 0.5));
        QTest::mouseMove(chart->viewport(), PlotPoint(chart, 0.55, 0.5));
        QTest::mouseRelease(chart->viewport(), Qt::LeftButton, {}, PlotPoint(chart, 0.55, 0.5));
        QVERIFY(std::abs((chart->ViewTo() - chart->ViewFrom()) / span - 0.1) < 0.02);
        // The start has to move right as well: a band that narrowed the span but kept the old left
        // edge would pass the check before.
        QVERIFY(chart->ViewFrom() > before);

        // Dragging with the right button to the right shows earlier samples.
        const double bandFrom = chart->ViewFrom();
        // The pointer travels from 0.3 to 0.6 and takes the plot with it, so the view's start must
        // move back in time.
        QTest::mousePress(chart->viewport(), Qt::RightButton, {}, PlotPoint(chart, 0.3, 0.5));
        QTest::mouseMove(chart->viewport(), PlotPoint(chart, 0.6, 0.5));
        QTest::mouseRelease(chart->viewport(), Qt::RightButton, {}, PlotPoint(chart, 0.6, 0.5));
        QVERIFY(chart->ViewFrom() < bandFrom);

        // The read-out belongs to the cursor's position, so the mouse is first placed inside the
        // plot.
        QTest::mouseMove(chart->viewport(), PlotPoint(chart, 0.5, 0.5));
        const QString readout = chart->Readout();
        const std::size_t shown = FirstShown(chart, series);
        QVERIFY2(readout.contains(QString::fromStdString(series.Info(shown).column)),
                 qPrintable(readout));

        chart->ResetZoom();
        QVERIFY(!chart->Zoomed());
        QCOMPARE(statistics->Range().Count(), series.SampleCount());
        // Ctrl+= zooms in as Ctrl++ does: "+" takes Shift on most keyboards.
        viewer->activateWindow();
        // Shortcuts are delivered only to the active window; without this wait the key press could
        // be lost.
        QVERIFY(QTest::qWaitForWindowActive(viewer.get()));
        QTest::keyClick(viewer.get(), Qt::Key_Equal, Qt::ControlModifier);
        QVERIFY(chart->Zoomed());
        chart->ResetZoom();
        // The view never leaves the archive.
        chart->SetView(chart->FullFrom() - 1e6, chart->FullFrom() - 1e5);
        QVERIFY(chart->ViewFrom() >= chart->FullFrom());
    }

    // The read-out is that of the sample under the cursor after every change of the view,
    // the mouse never moving; the wheel's time stays under the wheel; a shaky click zooms
    // to nothing.
    void ReadoutAndZoomFollowTheCursor() {
        auto viewer = FullViewer();
        viewer->resize(1000, 760);
        viewer->show();
        QVERIFY(QTest::qWaitForWindowExposed(viewer.get()));
        ArchiveChart* chart = viewer->Chart();
        // Computed once and kept: the tests below change the view under a cursor that stays on
        // this pixel.
        const QPoint at = PlotPoint(chart, 0.3, 0.5);
        QTest::mouseMove(chart->viewport(), at);
        QTRY_VERIFY(!chart->Readout().isEmpty());  // on a real display, once the X server says so
        QCOMPARE(chart->Readout(), chart->ReadoutAt(chart->TimeAt(at.x())));
        // Twelve notches at 0.8 each leave about 0.07 of the span, so a small drift at each step
        // would have room to show.
        for (int step = 0; step < 12; ++step) {
            const double under = chart->TimeAt(at.x());
            Wheel(chart, at, 1);
            // Seconds per pixel at the new zoom. The tolerance shrinks with the view, so a late
            // step is held to a finer time than an early one.
            const double pixel =
                (chart->ViewTo() - chart->ViewFrom()) / chart->chart()->plotArea().width();
            QVERIFY2(std::abs(chart->TimeAt(at.x()) - under) <= pixel,
                     qPrintable(QString::number(step)));
            QCOMPARE(chart->Readout(), chart->ReadoutAt(chart->TimeAt(at.x())));
        }
        const QString zoomed = chart->Readout();
        const double span = chart->ViewTo() - chart->ViewFrom();
        // Shifts the view by a third of its span without changing its width. Both arguments are
        // worked out before the call, so they refer to the old view.
        chart->SetView(chart->ViewFrom() + span / 3, chart->ViewTo() + span / 3);
        QCOMPARE(chart->Readout(), chart->ReadoutAt(chart->TimeAt(at.x())));
        // Shows that the text really changed; a read-out frozen since the last wheel step would
        // still equal it.
        QVERIFY(chart->Readout() != zoomed);
        chart->ResetZoom();
        QCOMPARE(chart->Readout(), chart->ReadoutAt(chart->TimeAt(at.x())));
        chart->SetTemperatureUnit(QStringLiteral("°F"));
        QVERIFY(chart->Readout().contains(QStringLiteral("°F")));

        const double from = chart->ViewFrom();
        const double to = chart->ViewTo();
        // A press and release only six pixels apart counts as a click and not as a band. The view
        // is compared exactly because it must not be touched at all.
        QTest::mousePress(chart->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseMove(chart->viewport(), at + QPoint(6, 2));
        QTest::mouseRelease(chart->viewport(), Qt::LeftButton, {}, at + QPoint(6, 2));
        QCOMPARE(chart->ViewFrom(), from);
        QCOMPARE(chart->ViewTo(), to);
        QTest::mouseMove(chart->viewport(), PlotPoint(chart, 0.5, 0.5));
        QTRY_VERIFY(!chart->Readout().isEmpty());
        QTest::mouseMove(viewer->SampleTable()->viewport(), QPoint(5, 5));
        // The leave event is sent by hand, so the result does not depend on the platform reporting
        // that the pointer left. The read-out was confirmed as filled just before, which makes its
        // emptiness afterwards meaningful.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(chart, &leave);
        QVERIFY(chart->Readout().isEmpty());
    }

    // No samples, one, two: nothing to reduce, a view wider than the archive, a zoom that
    // cannot narrow; the window still shows the archive's own time.
    void ShortArchivesOpenAndZoom_data() {
        // Each row runs the test once under its own name, with a sample count of 0, 1 or 2.
        QTest::addColumn<int>("samples");
        QTest::newRow("empty") << 0;
        QTest::newRow("one sample") << 1;
        QTest::newRow("two samples") << 2;
    }
    void ShortArchivesOpenAndZoom() {
        QFETCH(int, samples);
        auto image = LoadBuilt(CyclePlan(16384, static_cast<std::size_t>(samples)));
        QVERIFY(image != nullptr);
        // Taken before the image is moved into the viewer, after which the pointer is null.
        const double start = SampleSeconds(*image, 0);
        ArchiveViewer viewer(std::move(image), QString());
        // This viewer lives on the stack, so closing it must never delete it.
        viewer.setAttribute(Qt::WA_DeleteOnClose, false);
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        ArchiveChart* chart = viewer.Chart();
        // Even with no sample or a single one, the view has to contain the archive's start and
        // have a width above zero, since times are scaled to pixels by that width.
        QVERIFY(chart->ViewFrom() <= start && chart->ViewTo() >= start);
        QVERIFY(chart->ViewTo() > chart->ViewFrom());
        // Zooms in and back out, then moves the mouse. No result is checked here: the point is
        // that nothing breaks when there is hardly any data, and the checks below run afterwards.
        Wheel(chart, PlotPoint(chart, 0.5, 0.5), 5);
        Wheel(chart, PlotPoint(chart, 0.5, 0.5), -5);
        QTest::mouseMove(chart->viewport(), PlotPoint(chart, 0.3, 0.5));
        QCOMPARE(viewer.Samples()->rowCount(), samples);
        QCOMPARE(viewer.Statistics()->Figures(0).count, static_cast<std::uint32_t>(samples));
        // With no samples there is no minimum, and the cell shows a dash instead of a number.
        if (samples == 0)
            QCOMPARE(viewer.Statistics()->index(0, StatisticsModel::kMinimum).data().toString(),
                     QStringLiteral("-"));
        // A lone sample is a marker; a line joins two.
        chart->ResetZoom();
        const std::size_t shown = FirstShown(chart, viewer.Series());
        // So few samples are all kept: the reduction neither drops nor repeats any.
        QCOMPARE(chart->Points(shown).size(), samples);
        const QImage picture = chart->grab().toImage();
        const QColor colour = chart->Line(shown)->color();
        // The plot area is in the chart's coordinates and becomes a polygon on its way through the
        // scene; its bounding rectangle gives the pixels to scan.
        const QRect plot =
            chart->mapFromScene(chart->chart()->mapToScene(chart->chart()->plotArea()))
                .boundingRect();
        int coloured = 0;  // in the plot, where the legend's swatch is not
        for (int y = plot.top(); y <= plot.bottom(); ++y) {
            for (int x = plot.left(); x <= plot.right(); ++x) {
                const QColor pixel = picture.pixelColor(x, y);
                // The comparison adds 1 for each pixel whose three colour differences sum to less
                // than 60, which lets in softened edges. Against (200, 40, 40), the pixel (215,
                // 60, 60) differs by 15 + 20 + 20 = 55 and counts; (220, 60, 60) reaches 60 and
                // does not.
                coloured += std::abs(pixel.red() - colour.red()) +
                                std::abs(pixel.green() - colour.green()) +
                                std::abs(pixel.blue() - colour.blue()) <
                            60;
            }
        }
        // Twelve pixels are enough for a single marker. The empty archive has nothing to draw and
        // is exempt.
        QVERIFY2(samples == 0 || coloured >= 12, qPrintable(QString::number(coloured)));
    }

    void ExportAndPlotFilesAreWritten() {
        // Declared before the viewer, so it is destroyed after it and is still in place while the
        // viewer shuts down.
        TemporarySettings settings;
        auto viewer = FullViewer();
        viewer->show();
        QVERIFY(QTest::qWaitForWindowExposed(viewer.get()));
        QTemporaryDir folder;
        const QString csv = folder.filePath(QStringLiteral("out.csv"));
        // Before anything has been written, the suggestion is a bare file name without a folder.
        QVERIFY(!viewer->DialogPath("csv").contains(u'/'));
        // An empty string means success; any other result is the error text.
        QCOMPARE(viewer->ExportCsvTo(csv), QString());
        // The next dialog, of an export or a plot, opens where this file went.
        QVERIFY(viewer->DialogPath("png").startsWith(QDir(folder.path()).absolutePath() + u'/'));
        std::string expected;
        vs::ExportCsv(viewer->Image(), expected);
        QFile written(csv);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // Byte for byte the same as the library's own export, so the viewer adds and converts
        // nothing.
        QVERIFY(written.readAll() == QByteArray::fromStdString(expected));

        const QString png = folder.filePath(QStringLiteral("plot.png"));
        QCOMPARE(viewer->SavePlotTo(png), QString());
        QImage picture(png);
        // The image is measured in device pixels, so the widget's width is multiplied by the
        // screen's scale: 900 at scale 2 gives 1800.
        QCOMPARE(picture.width(), viewer->Chart()->width() * viewer->Chart()->devicePixelRatio());
        // The capital extension is deliberate: the format has to be chosen without regard to case.
        const QString svg = folder.filePath(QStringLiteral("plot.SVG"));
        QCOMPARE(viewer->SavePlotTo(svg), QString());
        QFile drawing(svg);
        QVERIFY(drawing.open(QIODevice::ReadOnly));
        const QByteArray text = drawing.readAll();
        QVERIFY(text.contains("<svg") && text.contains("<path"));
        // Every format carries the title: the logger, serial, deployment, description, span.
        const QString title = viewer->PlotTitle();
        // Each part is looked for on its own, so the wording between the parts and their order can
        // change freely.
        for (const QString& part : {QStringLiteral("serial %1").arg(viewer->Image().SerialNumber()),
                                    QStringLiteral("deployment 7"), QStringLiteral("Greenhouse"),
                                    SampleTimeText(viewer->Chart()->ViewFrom(), TimeBase::kLocal)})
            QVERIFY2(title.contains(part), qPrintable(title));
        // The title goes into XML and has to be escaped; the description is free text and could
        // hold an ampersand or an angle bracket.
        QVERIFY(
            text.contains(QStringLiteral("<title>%1</title>").arg(title.toHtmlEscaped()).toUtf8()));
        // The picture is as wide as the chart but taller, because the title takes extra room.
        QVERIFY(picture.height() > viewer->Chart()->height() * viewer->Chart()->devicePixelRatio());
        const QString pdf = folder.filePath(QStringLiteral("plot.pdf"));
        QCOMPARE(viewer->SavePlotTo(pdf), QString());
        QFile document(pdf);
        QVERIFY(document.open(QIODevice::ReadOnly));
        // A PDF file starts with these five bytes, whatever the name says.
        QVERIFY(document.read(5) == "%PDF-");

        // The folder "missing" does not exist, so the write fails and the viewer must return a
        // message instead of an empty string.
        QVERIFY(!viewer->ExportCsvTo(folder.filePath(QStringLiteral("missing/out.csv"))).isEmpty());
    }

    // Ctrl+C in the sample table: the heading row, then the selected rows, tab-separated.
    void CopyingSampleRowsGivesTabSeparatedText() {
        auto viewer = FullViewer();
        viewer->show();
        QVERIFY(QTest::qWaitForWindowExposed(viewer.get()));
        // No window manager hands out the focus under Xvfb; the window takes it.
        viewer->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(viewer.get()));
        QTableView* table = viewer->SampleTable();
        // QTabWidget keeps its pages in an inner stacked widget, so the tab widget is the table's
        // grandparent. Placing the table inside another container would make the cast fail here.
        auto* tabs = qobject_cast<QTabWidget*>(table->parentWidget()->parentWidget());
        QVERIFY(tabs != nullptr);
        // The page must be in front before setFocus(), as a widget that is not visible cannot
        // receive the key press.
        tabs->setCurrentWidget(table);
        table->setFocus();
        // Row 5 is selected first and row 2 added to it afterwards, so the copy must follow the
        // table's order and not that of the selection.
        table->selectRow(5);
        table->selectionModel()->select(table->model()->index(2, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // Cleared so that text left from earlier cannot pass for the result.
        QApplication::clipboard()->clear();
        QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
        const QStringList lines = QApplication::clipboard()->text().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 4);  // heading, rows 2 and 5, and the last line's end
        const int columns = viewer->Samples()->columnCount();
        QCOMPARE(lines[0].split(QLatin1Char('\t')).size(), columns);
        QVERIFY(lines[0].startsWith(QStringLiteral("Sample\tTime\t")));
        for (const int k : {1, 2}) {
            const QStringList cells = lines[k].split(QLatin1Char('\t'));
            const int row = k == 1 ? 2 : 5;
            QCOMPARE(cells.size(), columns);
            QCOMPARE(cells[0], QString::number(row));
            QCOMPARE(cells[2], viewer->Samples()->index(row, 2).data().toString());
        }
    }

    // The smallest window leaves room for a panel and a title bar on a 1366 x 768 laptop and
    // on a 1600 x 1000 screen at scale 2 (800 x 500 in the window's pixels), every button
    // on it; the default size never exceeds the screen.
    void WindowFitsSmallScreens() {
        auto viewer = FullViewer();
        const QSize smallest = viewer->minimumSizeHint();
        // Against a screen of 800 x 500 this leaves 20 pixels in width and 60 in height for the
        // panel and the title bar.
        QVERIFY2(
            smallest.width() <= 780 && smallest.height() <= 440,
            qPrintable(QStringLiteral("%1 x %2").arg(smallest.width()).arg(smallest.height())));
        // Checked before the resize below, while the viewer still has its default size.
        const QRect screen = viewer->screen()->availableGeometry();
        QVERIFY(viewer->width() <= screen.width() && viewer->height() <= screen.height());
        viewer->resize(smallest);
        viewer->show();
        QVERIFY(QTest::qWaitForWindowExposed(viewer.get()));
        // The buttons are found by object name, so renaming one in the viewer breaks this test.
        for (const char* name : {"exportCsv", "savePlot", "resetZoom"}) {
            auto* button = viewer->findChild<QPushButton*>(QLatin1String(name));
            QVERIFY(button != nullptr);
            // A button's position is relative to its parent, so its corner is mapped to the window
            // before asking whether the whole rectangle lies inside.
            const QRect inWindow(button->mapTo(viewer.get(), QPoint(0, 0)), button->size());
            QVERIFY2(viewer->rect().contains(inWindow), name);
        }
    }

    // On a real display (the Xvfb run) this is a real window: it must be exposed and its
    // plot must carry the colours of the series.
    void WindowShowsThePlot() {
        auto viewer = FullViewer();
        viewer->resize(1000, 760);
        viewer->show();
        QVERIFY(QTest::qWaitForWindowExposed(viewer.get()));
        // Gives paint events still waiting in the queue time to run before the picture is taken.
        QTest::qWait(50);
        const QImage picture = viewer->Chart()->grab().toImage();
        QList<QColor> colours;
        for (std::size_t s = 0; s < viewer->Series().SeriesCount(); ++s) {
            if (viewer->Chart()->SeriesShown(s))
                colours << viewer->Chart()->Line(s)->pen().color();
        }
        int coloured = 0;
        // Every second pixel in both directions is enough, a quarter of the picture, and keeps the
        // scan short.
        for (int y = 0; y < picture.height(); y += 2) {
            for (int x = 0; x < picture.width(); x += 2) {
                const QColor pixel = picture.pixelColor(x, y);
                // any_of() stops at the first match, so a pixel close to two series' colours still
                // counts once.
                coloured += std::any_of(colours.begin(), colours.end(), [&](const QColor& c) {
                    return std::abs(pixel.red() - c.red()) + std::abs(pixel.green() - c.green()) +
                               std::abs(pixel.blue() - c.blue()) <
                           60;
                });
            }
        }
        // The failure message names the platform because the same test runs both offscreen and on
        // a real display.
        QVERIFY2(coloured > 2000, qPrintable(QStringLiteral("%1 pixels of the series on %2")
                                                 .arg(coloured)
                                                 .arg(QGuiApplication::platformName())));
    }
};

// Creates the application object and runs all slots. The include after it brings in the
// meta-object code, which a Q_OBJECT class defined in a .cpp file needs.
QTEST_MAIN(ArchiveViewerTest)
#include "archive_viewer_test.moc"
