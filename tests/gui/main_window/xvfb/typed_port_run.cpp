// In a real X window (run under Xvfb): a person clicks into the port box, types the device
// path of the logger emulator, sees the port reported ready, presses "Get Archives" and gets
// the eight archives; the typed path is the port remembered at Exit.
#include <QGuiApplication>
#include <QLineEdit>
#include <memory>

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "gui/main_window/archive_list_ctrl.h"
#include "gui/main_window/port_box.h"
#include "gui/main_window/port_settings.h"
#include "gui/main_window/retrieval_dialog.h"
#include "gui_test_support.h"

using namespace vs::gui;
using namespace vs::gui::test;

class TypedPortRun : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        emulator_ = std::make_unique<Emulator>(std::vector<std::string>{});
        QVERIFY2(!emulator_->Device().empty(), "vaultscan-emulator is not built or does not start");
        pty_ = QString::fromStdString(emulator_->Device());
    }
    void cleanup() { emulator_.reset(); }

    void TypeThePathThenGetArchives() {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        TemporarySettings settings;
        ScriptedPrompts prompts;
        RetrievalDialog dialog(PortChoice{}, &prompts);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // No window manager runs under Xvfb to hand out the focus; the window takes it.
        dialog.activateWindow();

        QLineEdit* edit = dialog.Ports()->lineEdit();
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, pty_);
        QCOMPARE(dialog.Ports()->currentText(), pty_);
        QTRY_COMPARE_WITH_TIMEOUT(dialog.PortStatus(), QStringLiteral("ready"), 5000);

        QSignalSpy finished(&dialog, &RetrievalDialog::RunFinished);
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("getArchives")),
                          Qt::LeftButton);
        QVERIFY(finished.wait(240000));
        QCOMPARE(finished.at(0).at(0).value<vs::ResultCode>(), vs::rc::kOk);
        QVERIFY2(prompts.retryTexts.isEmpty(), qPrintable(prompts.retryReasons.join(u' ')));
        ArchiveListCtrl* list = dialog.List();
        QCOMPARE(list->topLevelItemCount(), 8);
        for (int row = 0; row < 8; ++row) {
            QVERIFY2(!list->topLevelItem(row)->text(0).startsWith(QStringLiteral("Error")),
                     qPrintable(list->topLevelItem(row)->text(0)));
        }

        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("exit")), Qt::LeftButton);
        const PortChoice stored = LoadPortChoice(*OpenSettings());
        QCOMPARE(stored.device, pty_);
        QVERIFY(stored.index >= kFixedPorts);
    }

private:
    std::unique_ptr<Emulator> emulator_;
    QString pty_;
};

QTEST_MAIN(TypedPortRun)
#include "typed_port_run.moc"
