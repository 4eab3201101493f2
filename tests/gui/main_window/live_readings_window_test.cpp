// "Live readings..." on the main window's context menu, against the logger emulator on a
// pseudo-terminal: the window fills its table with decoded readings and, when closed, ends
// the conversation so that the logger answers the next one at once; a logger that goes is
// noticed at once.
#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include "gui/main_window/live_readings_window.h"
#include "gui/main_window/port_settings.h"
#include "gui/main_window/retrieval_app.h"
#include "gui/main_window/retrieval_dialog.h"
#include "gui_test_support.h"
#include "workflow/live_readings.h"

using namespace vs::gui;
using namespace vs::gui::test;

class LiveReadingsWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        emulator_ = std::make_unique<Emulator>(std::vector<std::string>{});
        if (emulator_->Device().empty()) {
            QSKIP("vaultscan-emulator is not built or does not start");
        }
    }
    void cleanup() { emulator_.reset(); }

    void ShowsReadingsAndEndsTheConversationWhenClosed() {
        TemporarySettings folder;
        {
            const auto settings = OpenSettings();
            settings->setValue(QStringLiteral("PortTable/COM1"),
                               QString::fromStdString(emulator_->Device()));
            settings->setValue(QStringLiteral("ComSettings/Port"), 0);
        }
        RetrievalApp app;
        RetrievalDialog dialog(PortChoice{app.PortIndex(), {}}, nullptr, app.Ports());
        dialog.show();
        QAction* entry = nullptr;
        for (QAction* action : dialog.actions()) {
            if (action->text() == QString::fromLatin1(kLiveReadingsEntryText))
                entry = action;
        }
        QVERIFY(entry != nullptr);
        entry->trigger();
        auto* window = dialog.findChild<LiveReadingsWindow*>();
        QVERIFY(window != nullptr);
        QSignalSpy shown(window, &LiveReadingsWindow::ReadingShown);
        QVERIFY(shown.wait(15000));

        QTableWidget* table = window->Table();
        QVERIFY(table->rowCount() > 1);
        const int last = table->rowCount() - 1;
        QCOMPARE(table->item(0, 2)->text(), QStringLiteral("°F"));
        QCOMPARE(table->item(last, 0)->text(), QStringLiteral("Battery"));
        for (int row = 0; row < table->rowCount(); ++row)
            QVERIFY(table->item(row, 1)->text() != QStringLiteral("-"));
        QVERIFY(window->Status()->text().startsWith(QStringLiteral("Reading of ")));

        // A second choice of the entry shows the same window.
        entry->trigger();
        QCOMPARE(dialog.findChildren<LiveReadingsWindow*>().size(), 1);

        window->close();
        QVERIFY(!window->Talking());
        vs::LiveReadings next(app.Ports());
        QCOMPARE(next.Open(1), vs::rc::kOk);
        QCOMPARE(next.Close(), vs::rc::kOk);
    }

    // The cable comes out after a few readings: within two seconds of the last one the
    // values are marked old and the status line says so, long before the conversation's
    // time-outs have run out; the error that follows wraps instead of widening the window;
    // Esc closes it.
    void SaysSoonWhenTheLoggerGoesAndEscCloses() {
        // The header of the current archive, then a few readings, then silence.
        emulator_ =
            std::make_unique<Emulator>(std::vector<std::string>{"--silent-after-sent", "1400"});
        QVERIFY(!emulator_->Device().empty());
        TemporarySettings folder;
        vs::PortFactory ports;
        ports.Directory().SetDevice(1, emulator_->Device());
        LiveReadingsWindow window(1, ports);
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        window.show();
        QSignalSpy shown(&window, &LiveReadingsWindow::ReadingShown);
        QSignalSpy ended(&window, &LiveReadingsWindow::Ended);
        QVERIFY(shown.wait(15000));
        const int width = window.width();
        QElapsedTimer sinceLast;
        sinceLast.start();
        while (shown.wait(1500)) {
            sinceLast.restart();
        }
        QTRY_VERIFY_WITH_TIMEOUT(window.Stale(), 2500);
        QVERIFY2(sinceLast.elapsed() < 2500, qPrintable(QString::number(sinceLast.elapsed())));
        QVERIFY2(window.Status()->text().startsWith(QStringLiteral("No reading since")),
                 qPrintable(window.Status()->text()));
        QVERIFY(ended.isEmpty());  // the conversation is still ending
        QVERIFY(ended.wait(20000));
        QVERIFY(window.Status()->text().startsWith(QStringLiteral("Error")));
        QCOMPARE(window.width(), width);

        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(!window.isVisible());
    }

private:
    std::unique_ptr<Emulator> emulator_;
};

QTEST_MAIN(LiveReadingsWindowTest)
#include "live_readings_window_test.moc"
