// In a real X window (run under Xvfb): the viewer's read-out box beside the cursor and its time
// axis, in the light palette and a dark one. With VAULTSCAN_SCREENSHOTS=DIR the windows are
// also saved there as PNG, to be looked at.
#include <algorithm>

#include <QApplication>
#include <QCategoryAxis>
#include <QChart>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QPalette>
#include <QTest>

#include "core/time_zone.h"
#include "gui/viewer/archive_chart.h"
#include "gui/viewer/archive_viewer.h"
#include "support/image_fixtures.h"

using namespace vs;
using namespace vs::gui;
using namespace vs::test;

namespace {

// Shows an ArchiveViewer over a built image, moves the mouse across its plot and reads back what
// the chart displays. PlotPoint turns fractions of the plot into a mouse position, ReadoutBox then
// finds the box in the chart's scene, and Save keeps a picture on request. The second test puts
// DarkPalette on the viewer and judges the result by a grabbed pixel and the axis label colour.
QPalette DarkPalette() {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    dark.setColor(QPalette::WindowText, QColor(0xe0, 0xe0, 0xe0));
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::AlternateBase, QColor(0x26, 0x26, 0x26));
    dark.setColor(QPalette::Text, QColor(0xe0, 0xe0, 0xe0));
    dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::ButtonText, QColor(0xe0, 0xe0, 0xe0));
    dark.setColor(QPalette::ToolTipBase, QColor(0x40, 0x40, 0x40));
    dark.setColor(QPalette::ToolTipText, QColor(0xf0, 0xf0, 0xf0));
    dark.setColor(QPalette::Highlight, QColor(0x3d, 0x7a, 0xc6));
    return dark;
}

void Save(QWidget& window, const char* name) {
    // With the variable unset the array is empty and no picture is taken. The folder must already
    // exist, because saving does not create it.
    const QByteArray folder = qgetenv("VAULTSCAN_SCREENSHOTS");
    if (!folder.isEmpty())
        window.grab().save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + QLatin1String(name) +
                           QStringLiteral(".png"));
}

// fx and fy run from 0 to 1 from the plot's left and top edges: with left 60 and width 1000, fx
// 0.05 gives x 110. The point goes from chart to scene to viewport coordinates, the ones a mouse
// event sent to chart->viewport() needs.
QPoint PlotPoint(ArchiveChart* chart, double fx, double fy) {
    const QRectF area = chart->chart()->plotArea();
    return chart->mapFromScene(chart->chart()->mapToScene(
        QPointF(area.left() + fx * area.width(), area.top() + fy * area.height())));
}

// Tells the box from other rectangles in the scene by its z value above 100, and returns null if
// there is none. The scene keeps ownership of the item.
QGraphicsRectItem* ReadoutBox(ArchiveChart* chart) {
    for (QGraphicsItem* item : chart->scene()->items()) {
        auto* box = dynamic_cast<QGraphicsRectItem*>(item);
        if (box != nullptr && box->zValue() > 100)
            return box;
    }
    return nullptr;
}

}  // namespace

class ViewerReadout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The box holds every shown series' value in full, lies inside the plot wherever the
    // cursor is, and follows a zoom without the mouse moving.
    void ReadoutBoxBesideTheCursor() {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        // Pins the local time zone, so the hours and dates expected on the axis do not depend on
        // the machine.
        const ScopedTimeZone zone("Europe/Berlin");
        ArchiveViewer viewer(LoadBuilt(CyclePlan()), QString());
        // The viewer is a local variable, so closing it must not delete it.
        viewer.setAttribute(Qt::WA_DeleteOnClose, false);
        viewer.resize(1180, 820);
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        ArchiveChart* chart = viewer.Chart();
        const QRectF area = chart->chart()->plotArea();
        // Near the left and right edges a box kept on one fixed side of the cursor could leave the
        // plot.
        for (const double fx : {0.05, 0.5, 0.97}) {
            QTest::mouseMove(chart->viewport(), PlotPoint(chart, fx, 0.5));
            QGraphicsRectItem* box = ReadoutBox(chart);
            QVERIFY(box != nullptr);
            // The item must already be in the scene, but its appearance is waited for, as the
            // mouse event may arrive later.
            QTRY_VERIFY(box->isVisible());
            // The box is measured in scene coordinates and plotArea in chart coordinates, so one
            // is mapped before they are compared.
            const QRectF inChart =
                chart->chart()->mapFromScene(box->sceneBoundingRect()).boundingRect();
            QVERIFY2(area.adjusted(-1, -1, 1, 1).contains(inChart),
                     qPrintable(QString::number(fx)));
        }
        const QString before = chart->Readout();
        QVERIFY(before.count(QLatin1Char('\n')) >= 3);
        Save(viewer, "viewer-readout");
        // The cursor keeps its pixel but now stands for another time, so the text must change
        // while its number of lines stays the same.
        chart->ZoomBy(0.01, chart->FullFrom());
        QVERIFY(chart->Readout() != before);
        QVERIFY(chart->Readout().split(QLatin1Char('\n')).size() ==
                before.split(QLatin1Char('\n')).size());
        // Fourteen hours from the first sample: round hours, the new day's date under
        // midnight, evenly apart.
        QCategoryAxis* time = chart->TimeAxis();
        const QStringList labels = time->categoriesLabels();
        QVERIFY(labels.size() >= 4);
        QVERIFY2(labels.front().contains(QStringLiteral("<br>1999-01-05")),
                 qPrintable(labels.front()));
        QVERIFY(std::any_of(labels.begin(), labels.end(), [](const QString& label) {
            return label.startsWith(QStringLiteral("00:00<br>1999-01-06"));
        }));
        // Each gap is compared with the first one. endValue looks a position up by label text, so
        // this needs labels that differ from each other.
        for (int k = 2; k < labels.size(); ++k) {
            QCOMPARE(time->endValue(labels[k]) - time->endValue(labels[k - 1]),
                     time->endValue(labels[1]) - time->endValue(labels[0]));
        }
        Save(viewer, "viewer-zoomed");
    }

    // A dark palette gives a dark plot with light labels.
    void PlotFollowsADarkPalette() {
        const ScopedTimeZone zone("Europe/Berlin");
        ArchiveViewer viewer(LoadBuilt(CyclePlan()), QString());
        viewer.setAttribute(Qt::WA_DeleteOnClose, false);
        // Set before show, so this covers a viewer that starts dark, not a change of palette while
        // it is open.
        viewer.setPalette(DarkPalette());
        viewer.resize(1180, 820);
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        ArchiveChart* chart = viewer.Chart();
        QTest::mouseMove(chart->viewport(), PlotPoint(chart, 0.6, 0.4));
        QTRY_VERIFY(!chart->Readout().isEmpty());
        const QImage picture = chart->grab().toImage();
        const QRectF area = chart->chart()->plotArea();
        // Three pixels inside the bottom left corner keeps the sample off the plot's edge lines.
        const QColor background = picture.pixelColor(static_cast<int>(area.left() + 3),
                                                     static_cast<int>(area.bottom() - 3));
        // Lightness runs from 0 to 255. DarkPalette's Base has 30, its Window 43 and its text
        // colours 224, so the limits 80 and 180 leave room for other shades.
        QVERIFY2(background.lightness() < 80, qPrintable(background.name()));
        QVERIFY(chart->TimeAxis()->labelsColor().lightness() > 180);
        Save(viewer, "viewer-dark");
    }
};

QTEST_MAIN(ViewerReadout)
#include "viewer_readout.moc"
