// The progress window: where it goes, what it shows from its creation on, and the time it
// says the run has taken and has left.
#include <QProgressBar>
#include <QTest>
#include <QWidget>

#include "gui/main_window/progress_dialog.h"

using vs::gui::ProgressDialog;
using vs::gui::ProgressWindowPosition;
using vs::gui::RunTimeText;

// Checks a progress window against literal expected values. Qt Test runs each private slot, and a
// slot whose name ends in _data supplies the rows for its namesake, which fetches them by column
// name. Placement and time wording are tested as plain functions, without a window. The remaining
// test drives one live dialog through creation, range, position and transfer estimates in
// sequence, so its later checks build on the state left by earlier ones.
class ProgressDialogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void Placement_data() {
        QTest::addColumn<QRect>("mainWindow");
        QTest::addColumn<QPoint>("corner");
        // Whole-number division: 440 / 8 = 55 gives x = 155, and 380 / 6 = 63 gives y = 143.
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
        // Set before Create() on purpose: the text must be gone afterwards, so a status only
        // counts once the window is created.
        progress.SetStatusText(QStringLiteral("Status"));
        progress.Create();
        QVERIFY(progress.isVisible());
        QVERIFY(progress.isWindow());
        QVERIFY(progress.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(progress.pos(), ProgressWindowPosition(owner.frameGeometry()));
        QCOMPARE(progress.StatusText(), QString());
        QCOMPARE(progress.DetailText(), QString());
        QCOMPARE(progress.Bar()->minimum(), 0);
        // A range of 0 to 0 makes QProgressBar show a busy indicator until SetRange() gives it a
        // real maximum.
        QCOMPARE(progress.Bar()->maximum(), 0);
        QCOMPARE(progress.Bar()->value(), 0);

        progress.SetRange(0, 800);
        progress.SetPos(400);
        QCOMPARE(progress.Bar()->maximum(), 800);
        QCOMPARE(progress.Bar()->value(), 400);

        // Only the time so far until the run has measured its transfer; then the time left it
        // estimates.
        QCOMPARE(progress.TimeText(), QStringLiteral("0:00 elapsed"));
        vs::TransferEstimate transfer;
        transfer.bytesReceived = 300;
        progress.SetTransfer(transfer);
        QCOMPARE(progress.TimeText(), QStringLiteral("0:00 elapsed"));
        // 22.8 s rounds up to 0:23.
        transfer.leftMs = 22'800;
        progress.SetTransfer(transfer);
        QCOMPARE(progress.TimeText(), QStringLiteral("0:00 elapsed, about 0:23 left"));
        // Zero is a known estimate and still shows, unlike the unset leftMs above.
        transfer.leftMs = 0;
        progress.SetTransfer(transfer);
        QCOMPARE(progress.TimeText(), QStringLiteral("0:00 elapsed, about 0:00 left"));
    }

    void Times_data() {
        QTest::addColumn<qint64>("elapsedMs");
        QTest::addColumn<qint64>("leftMs");  // -1: not known yet
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing known") << qint64{0} << qint64{-1} << "0:00 elapsed";
        // Elapsed time drops the part second: 65.4 s reads 1:05, not 1:06.
        QTest::newRow("seconds pad to two digits")
            << qint64{65'400} << qint64{-1} << "1:05 elapsed";
        QTest::newRow("a part second left shows as one")
            << qint64{3'000} << qint64{200} << "0:03 elapsed, about 0:01 left";
        // 3723 s is 62 * 60 + 3; minutes are not carried into hours.
        QTest::newRow("over an hour in minutes")
            << qint64{3'723'000} << qint64{120'000} << "62:03 elapsed, about 2:00 left";
    }
    void Times() {
        QFETCH(qint64, elapsedMs);
        QFETCH(qint64, leftMs);
        QFETCH(QString, text);
        // The -1 of the table becomes an empty optional, which leaves out the "left" part.
        QCOMPARE(RunTimeText(elapsedMs, leftMs < 0 ? std::nullopt : std::optional(leftMs)), text);
    }
};

QTEST_MAIN(ProgressDialogTest)
#include "progress_dialog_test.moc"
