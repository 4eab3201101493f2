// In a real X window (run under Xvfb), with the real message boxes: eight archives read and
// not saved, then the logger goes. "Get Archives" asks about the unsaved archives first, with
// Save All as the default; after Discard the run fails, and the retry question answered No
// leaves the eight archives in the list. Esc then asks again instead of quitting, and Cancel
// keeps the window; Exit with Discard closes it.
#include <functional>
#include <memory>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "gui/main_window/archive_list_ctrl.h"
#include "gui/main_window/port_settings.h"
#include "gui/main_window/retrieval_app.h"
#include "gui/main_window/retrieval_dialog.h"
#include "gui_test_support.h"

using namespace vs::gui;
using namespace vs::gui::test;

namespace {

struct Seen {
    QString text;
    QString defaultButton;
    bool shown = false;
};

// Waits for the next message box and answers it with `answer`; what it showed goes into
// `seen`.
void AnswerNextBox(Seen& seen, std::function<void(QMessageBox&)> answer) {
    auto* poll = new QTimer;
    poll->setInterval(50);
    QObject::connect(poll, &QTimer::timeout, [poll, &seen, answer = std::move(answer)] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) {
            return;
        }
        poll->stop();
        poll->deleteLater();
        seen.shown = true;
        seen.text = box->text().remove(QChar(0x2060));
        seen.defaultButton =
            box->defaultButton() != nullptr ? box->defaultButton()->text() : QString();
        answer(*box);
    });
    poll->start();
}

std::function<void(QMessageBox&)> Click(const QString& text) {
    return [text](QMessageBox& box) {
        for (QAbstractButton* button : box.buttons()) {
            if (button->text().remove(u'&') == text) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        box.reject();
    };
}

}  // namespace

class UnsavedPromptRun : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void TheArchivesReadStayUntilLetGo() {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        auto emulator = std::make_unique<Emulator>(std::vector<std::string>{"--memory", "8"});
        QVERIFY2(!emulator->Device().empty(), "vaultscan-emulator is not built or does not start");
        TemporarySettings settings;
        {
            const auto stored = OpenSettings();
            stored->setValue(QStringLiteral("PortTable/COM1"),
                             QString::fromStdString(emulator->Device()));
            stored->setValue(QStringLiteral("ComSettings/Port"), 0);
        }
        RetrievalApp app;
        RetrievalDialog dialog(PortChoice{app.PortIndex(), {}}, nullptr, app.Ports());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.activateWindow();
        auto* getArchives = dialog.findChild<QPushButton*>(QStringLiteral("getArchives"));
        auto* logger = dialog.findChild<QLabel*>(QStringLiteral("loggerText"));
        QSignalSpy finished(&dialog, &RetrievalDialog::RunFinished);

        QTest::mouseClick(getArchives, Qt::LeftButton);
        QVERIFY(finished.wait(120000));
        QCOMPARE(finished.at(0).at(0).value<vs::ResultCode>(), vs::rc::kOk);
        ArchiveListCtrl* list = dialog.List();
        const QString firstRow = list->topLevelItem(0)->text(1);
        QCOMPARE(dialog.UnsavedCount(), 8);

        // The cable comes out.
        emulator.reset();
        Seen unsaved;
        Seen retry;
        AnswerNextBox(unsaved, [&retry](QMessageBox& box) {
            AnswerNextBox(retry, Click(QStringLiteral("No")));
            Click(QStringLiteral("Discard"))(box);
        });
        QTest::mouseClick(getArchives, Qt::LeftButton);
        QVERIFY(unsaved.shown);
        QCOMPARE(unsaved.text, QStringLiteral("8 archives read from logger 41000123 have not been "
                                              "saved. Save them, discard them, or cancel?"));
        QCOMPARE(unsaved.defaultButton, QStringLiteral("Save A&ll..."));
        QVERIFY(finished.wait(60000));
        QVERIFY(retry.shown);
        QVERIFY2(retry.text.startsWith(QStringLiteral("An error (#")), qPrintable(retry.text));
        // The run found no logger: the list, the summary lines and the archives are as they
        // were.
        QCOMPARE(list->topLevelItemCount(), 8);
        QCOMPARE(list->topLevelItem(0)->text(1), firstRow);
        QCOMPARE(logger->text(), QStringLiteral("TOVIK R41"));
        QCOMPARE(dialog.UnsavedCount(), 8);

        // Esc meant for something else does not throw the archives away.
        Seen onEscape;
        AnswerNextBox(onEscape, [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); });
        dialog.activateWindow();
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(onEscape.shown);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.UnsavedCount(), 8);

        Seen onExit;
        AnswerNextBox(onExit, Click(QStringLiteral("Discard")));
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("exit")), Qt::LeftButton);
        QVERIFY(onExit.shown);
        QVERIFY(!dialog.isVisible());
    }
};

QTEST_MAIN(UnsavedPromptRun)
#include "unsaved_prompt_run.moc"
