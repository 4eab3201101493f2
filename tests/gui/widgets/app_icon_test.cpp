// The scalable icon that the package installs must look like the icon the program paints:
// the same pages, letter and colours, at the sizes a desktop shows it.
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTest>

#include "gui/widgets/app_icons.h"

namespace {

// Share of the pixels whose colour or coverage differs noticeably; anti-aliased edges differ
// a little between the two renderers, a moved page or a wrong colour differs a lot.
double DifferingShare(const QImage& a, const QImage& b) {
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y);
            const QColor q = b.pixelColor(x, y);
            const int d =
                std::max({std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                          std::abs(p.blue() - q.blue()), std::abs(p.alpha() - q.alpha())});
            if (d > 64)
                ++differing;
        }
    }
    return static_cast<double>(differing) / (a.width() * a.height());
}

}  // namespace

class AppIconTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void ScalableIconMatchesThePaintedOne_data() {
        QTest::addColumn<int>("size");
        QTest::newRow("menu size") << 48;
        QTest::newRow("large") << 256;
    }

    void ScalableIconMatchesThePaintedOne() {
        QFETCH(int, size);
        QSvgRenderer svg(QStringLiteral(VAULTSCAN_SOURCE_DIR "/packaging/vaultscan.svg"));
        QVERIFY(svg.isValid());
        QImage drawn(size, size, QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        {
            QPainter painter(&drawn);
            painter.setRenderHint(QPainter::Antialiasing);
            svg.render(&painter);
        }
        const QImage painted = vs::gui::DrawApplicationIcon(size).convertToFormat(drawn.format());
        QVERIFY2(DifferingShare(drawn, painted) < 0.02,
                 qPrintable(QStringLiteral("%1 % of the pixels differ")
                                .arg(100 * DifferingShare(drawn, painted))));
    }
};

QTEST_MAIN(AppIconTest)
#include "app_icon_test.moc"
