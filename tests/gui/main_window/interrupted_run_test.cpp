// Runs against the logger emulator that do not simply succeed: "Cancel" (or Esc) in the
// middle of a download, a run whose last archive fails, a failed archive read again, and a
// logger that leaves its goodbyes unanswered. After each the list shows that run's archives,
// never an earlier run's, and Save writes any row holding an archive.
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "gui/main_window/archive_list_ctrl.h"
#include "gui/main_window/port_settings.h"
#include "gui/main_window/progress_dialog.h"
#include "gui/main_window/retrieval_app.h"
#include "gui/main_window/retrieval_dialog.h"
#include "gui_test_support.h"

using namespace vs::gui;
using namespace vs::gui::test;

namespace {

enum class StopBy { kCancelButton, kEscape };

}  // namespace

Q_DECLARE_METATYPE(StopBy)

class InterruptedRunTest : public QObject {
    Q_OBJECT
private:
    // The emulator with `arguments`; false when it printed no device path.
    bool StartLogger(const QStringList& arguments) {
        std::vector<std::string> all{"--dump", dumps_.path().toStdString()};
        for (const QString& argument : arguments)
            all.push_back(argument.toStdString());
        emulator_ = std::make_unique<Emulator>(all);
        pty_ = QString::fromStdString(emulator_->Device());
        return !pty_.isEmpty();
    }
    // Reads the emulator's announcements until `line` comes, the window painting meanwhile.
    bool WaitForLogger(const std::string& line) {
        return emulator_->WaitForLine(line, 60000, [] { QCoreApplication::processEvents(); });
    }
    std::unique_ptr<RetrievalDialog> Window(ScriptedPrompts& prompts) {
        const auto settings = OpenSettings();
        settings->setValue(QStringLiteral("PortTable/COM1"), pty_);
        settings->setValue(QStringLiteral("ComSettings/Port"), 0);
        app_ = std::make_unique<RetrievalApp>();  // reads the port table
        auto dialog = std::make_unique<RetrievalDialog>(PortChoice{app_->PortIndex(), {}}, &prompts,
                                                        app_->Ports());
        dialog->show();
        return dialog;
    }
    QByteArray Dump(RetrievalDialog& dialog, int row) const {
        const auto archive = dialog.Slots().ArchiveNumberOfRow(static_cast<std::size_t>(row));
        return archive ? FileBytes(dumps_.filePath(QStringLiteral("archive-%1.dtf").arg(*archive)))
                       : QByteArray();
    }
    bool SaveRow(RetrievalDialog& dialog, ScriptedPrompts& prompts, int row, const QString& path) {
        dialog.List()->clearSelection();
        dialog.List()->topLevelItem(row)->setSelected(true);
        prompts.savePaths = {path};
        dialog.OnSave();
        return prompts.fileErrors.isEmpty() && FileBytes(path) == Dump(dialog, row);
    }

private Q_SLOTS:
    void cleanup() { emulator_.reset(); }

    // Rows 0 to 2 hold archives 3, 2 and 1; the stop comes while row 3 (archive 0, a full
    // memory on a paced line) is being read.
    void StopInTheMiddle_data() {
        QTest::addColumn<StopBy>("by");
        QTest::newRow("Cancel") << StopBy::kCancelButton;
        QTest::newRow("Esc") << StopBy::kEscape;
    }
    void StopInTheMiddle() {
        QFETCH(StopBy, by);
        QVERIFY(StartLogger({QStringLiteral("--memory"), QStringLiteral("8"),
                             QStringLiteral("--pace"), QStringLiteral("--announce-blocks")}));
        TemporarySettings folder;
        ScriptedPrompts prompts;
        auto dialog = Window(prompts);
        QSignalSpy finished(dialog.get(), &RetrievalDialog::RunFinished);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("getArchives")),
                          Qt::LeftButton);
        QVERIFY(dialog->Progress() != nullptr);
        QVERIFY(dialog->Progress()->CancelButton()->isVisible());
        QVERIFY(WaitForLogger("archive 0 block 2"));

        QElapsedTimer stopping;
        stopping.start();
        if (by == StopBy::kCancelButton) {
            QTest::mouseClick(dialog->Progress()->CancelButton(), Qt::LeftButton);
        } else {
            QTest::keyClick(dialog.get(), Qt::Key_Escape);
        }
        QVERIFY(dialog->isVisible());  // Esc during a run does not close the window
        QVERIFY(finished.wait(10000));
        QVERIFY2(stopping.elapsed() < 3000, qPrintable(QString::number(stopping.elapsed())));
        QCOMPARE(finished.at(0).at(0).value<vs::ResultCode>(), vs::rc::kStopped);
        QVERIFY(prompts.retryTexts.isEmpty());

        for (int row = 0; row < 8; ++row) {
            QCOMPARE(dialog->Slots()[static_cast<std::size_t>(row)].Readable(), row < 3);
        }
        QVERIFY(!dialog->List()->topLevelItem(0)->text(1).isEmpty());
        QTreeWidgetItem* stopped = dialog->List()->topLevelItem(3);
        QCOMPARE(stopped->text(0), QStringLiteral("Not read"));
        QVERIFY(stopped->text(1).isEmpty());
        QCOMPARE(PlainText(stopped->toolTip(0)),
                 QStringLiteral("Not read: the run was cancelled before this archive."));
        QVERIFY(SaveRow(*dialog, prompts, 2, folder.Folder() + QStringLiteral("/row2.dtf")));
    }

    // Archive 4 (row 7, the last) spoilt: the run ends with 17 and asks to try again. After
    // No the list holds this run's rows, not the earlier ones, row 7 says why it failed, and
    // the rows read can be saved.
    void FailedRunShowsItsOwnArchives() {
        QVERIFY(StartLogger({QStringLiteral("--memory"), QStringLiteral("8"),
                             QStringLiteral("--corrupt-block"), QStringLiteral("2"),
                             QStringLiteral("--corrupt-archive"), QStringLiteral("4")}));
        TemporarySettings folder;
        ScriptedPrompts prompts;
        auto dialog = Window(prompts);
        for (std::size_t k = 0; k < vs::kArchiveSlotCount; ++k) {
            dialog->Slots()[k].image =
                LoadBuilt(Deployment(static_cast<std::uint16_t>(11 + k), "earlier logger"));
        }
        dialog->FillArchiveList();
        QSignalSpy finished(dialog.get(), &RetrievalDialog::RunFinished);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("getArchives")),
                          Qt::LeftButton);
        QVERIFY(finished.wait(120000));
        QCOMPARE(finished.at(0).at(0).value<vs::ResultCode>(), vs::rc::kBlockChecksum);
        QCOMPARE(prompts.retryTexts.size(), 1);

        ArchiveListCtrl* list = dialog->List();
        QCOMPARE(list->topLevelItemCount(), 8);
        for (int row = 0; row < 7; ++row) {
            QVERIFY(dialog->Slots()[static_cast<std::size_t>(row)].Readable());
            QVERIFY(!list->topLevelItem(row)->text(1).contains(QStringLiteral("earlier")));
            QVERIFY(list->topLevelItem(row)->toolTip(0).isEmpty());
        }
        QCOMPARE(list->topLevelItem(7)->text(0), QStringLiteral("Error: 17"));
        QCOMPARE(PlainText(list->topLevelItem(7)->toolTip(0)),
                 QStringLiteral("Error 17: a block checksum mismatch"));
        QVERIFY(dialog->Slots()[7].image == nullptr);
        QVERIFY(SaveRow(*dialog, prompts, 6, folder.Folder() + QStringLiteral("/row6.dtf")));
    }

    // Archive 2 (row 1) spoilt once: the run goes on and ends well, row 1 says why it
    // failed. "Read Failed Again" reads that row alone, and the logger gives it right.
    void ReadFailedAgainReadsOnlyThoseRows() {
        QVERIFY(StartLogger({QStringLiteral("--memory"), QStringLiteral("8"),
                             QStringLiteral("--corrupt-block"), QStringLiteral("2"),
                             QStringLiteral("--corrupt-archive"), QStringLiteral("2")}));
        TemporarySettings folder;
        ScriptedPrompts prompts;
        auto dialog = Window(prompts);
        QSignalSpy finished(dialog.get(), &RetrievalDialog::RunFinished);
        auto* again = dialog->findChild<QPushButton*>(QStringLiteral("readFailedAgain"));
        QVERIFY(!again->isEnabled());
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("getArchives")),
                          Qt::LeftButton);
        QVERIFY(finished.wait(120000));
        QCOMPARE(finished.at(0).at(0).value<vs::ResultCode>(), vs::rc::kOk);
        QCOMPARE(dialog->List()->topLevelItem(1)->text(0), QStringLiteral("Error: 17"));
        QCOMPARE(dialog->RowsToReadAgain(), std::vector<std::size_t>({1}));
        const vs::LoggerImage* untouched = dialog->Slots()[2].image.get();

        QVERIFY(again->isEnabled());
        QTest::mouseClick(again, Qt::LeftButton);
        QVERIFY(dialog->Running());
        QVERIFY(finished.wait(60000));
        QCOMPARE(finished.at(1).at(0).value<vs::ResultCode>(), vs::rc::kOk);
        QVERIFY(prompts.retryTexts.isEmpty());
        QVERIFY(dialog->Slots()[1].Readable());
        QCOMPARE(dialog->Slots()[2].image.get(), untouched);
        QVERIFY(!dialog->List()->topLevelItem(1)->text(0).startsWith(QStringLiteral("Error")));
        QVERIFY(!again->isEnabled());
        QVERIFY(SaveRow(*dialog, prompts, 1, folder.Folder() + QStringLiteral("/row1.dtf")));
    }

    // No answer to the goodbye after each archive's last block: the archives are read, and
    // the window says nothing went wrong.
    void AnUnansweredGoodbyeIsNoFailure() {
        QVERIFY(StartLogger(
            {QStringLiteral("--memory"), QStringLiteral("8"), QStringLiteral("--no-goodbye")}));
        TemporarySettings folder;
        ScriptedPrompts prompts;
        auto dialog = Window(prompts);
        QSignalSpy finished(dialog.get(), &RetrievalDialog::RunFinished);
        dialog->OnGetArchives();
        QVERIFY(finished.wait(120000));
        QCOMPARE(finished.at(0).at(0).value<vs::ResultCode>(), vs::rc::kOk);
        QVERIFY(prompts.retryTexts.isEmpty());
        for (int row = 0; row < 8; ++row) {
            QVERIFY(dialog->Slots()[static_cast<std::size_t>(row)].Readable());
            QVERIFY(dialog->List()->topLevelItem(row)->toolTip(0).isEmpty());
        }
        QVERIFY(SaveRow(*dialog, prompts, 7, folder.Folder() + QStringLiteral("/row7.dtf")));
    }

private:
    std::unique_ptr<RetrievalApp> app_;
    QTemporaryDir dumps_;
    std::unique_ptr<Emulator> emulator_;
    QString pty_;
};

QTEST_MAIN(InterruptedRunTest)
#include "interrupted_run_test.moc"
