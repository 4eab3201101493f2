// The progress window: where it goes, and what it shows from its creation on.
#include <QProgressBar>
#include <QTest>
#include <QWidget>

#include "gui/progress_dialog.h"

using vs::gui::ProgressDialog;
using vs::gui::ProgressWindowPosition;

// Checks the placement arithmetic alone, from a table of main window rectangles, and then a real
// ProgressDialog beside a shown owner. The second test takes its expected position from
// ProgressWindowPosition, so it relies on the first for the numbers themselves.
class ProgressDialogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void Placement_data() {
        QTest::addColumn<QRect>("mainWindow");
        QTest::addColumn<QPoint>("corner");
        // 440 / 8 = 55 gives x 155, and 380 / 6 truncates to 63, which gives y 143.
        QTest::newRow("an eighth across, a sixth down")
            << QRect(100, 80, 440, 380) << QPoint(155, 143);
        QTest::newRow("7 wide: 7/8 truncates to 0") << QRect(100, 80, 7, 380) << QPoint(100, 143);
        QTest::newRow("left of the screen's origin")
            << QRect(-300, -60, 440, 380) << QPoint(-245, 3);
    }
    void Placement() {
        QFETCH(QRect, mainWindow);
        QFETCH(QPoint, corner);
        QCOMPARE(ProgressWindowPosition(mainWindow), corner);
    }

    void CreatedEmptyNextToItsOwnerThenFollowsTheRun() {
        QWidget owner;
        owner.setGeometry(100, 80, 440, 380);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));

        ProgressDialog progress(&owner);
        // Set before Create on purpose: the text must be gone afterwards.
        progress.SetStatusText(QStringLiteral("Status"));
        progress.Create();
        QVERIFY(progress.isVisible());
        QVERIFY(progress.isWindow());
        QVERIFY(progress.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(progress.pos(), ProgressWindowPosition(owner.frameGeometry()));
        QCOMPARE(progress.StatusText(), QString());
        QCOMPARE(progress.DetailText(), QString());
        QCOMPARE(progress.Bar()->minimum(), 0);
        // A range of 0 to 0 makes QProgressBar show a busy indicator until SetRange supplies a
        // real maximum.
        QCOMPARE(progress.Bar()->maximum(), 0);
        QCOMPARE(progress.Bar()->value(), 0);

        progress.SetRange(0, 800);
        progress.SetPos(400);
        QCOMPARE(progress.Bar()->maximum(), 800);
        QCOMPARE(progress.Bar()->value(), 400);
    }
};

QTEST_MAIN(ProgressDialogTest)
#include "progress_dialog_test.moc"
