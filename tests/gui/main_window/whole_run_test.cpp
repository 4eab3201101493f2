// One whole run against the logger emulator on a pseudo-terminal: "Get Archives" over COM1
// fills the eight rows, and saving two selected rows writes files equal byte for byte to the
// emulator's own archives.
#include <memory>

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "gui/main_window/archive_list_ctrl.h"
#include "gui/main_window/port_settings.h"
#include "gui/main_window/progress_dialog.h"
#include "gui/main_window/retrieval_app.h"
#include "gui/main_window/retrieval_dialog.h"
#include "gui_test_support.h"

using namespace vs::gui;
using namespace vs::gui::test;

// The emulator writes its archives into dumps_, and that folder later serves as the reference for
// the saved files. The test reaches the emulator only through the stored settings: they map COM1
// to the pseudo-terminal, then RetrievalApp is built, and the dialog takes its port index and port
// table from the app. emulator_ is declared after dumps_, so it is destroyed before the folder.
class WholeRunTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        emulator_ = std::make_unique<Emulator>(
            std::vector<std::string>{"--dump", dumps_.path().toStdString()});
        // QSKIP in init keeps the test body from running, so an emulator that gives no device
        // counts as skipped, not failed.
        if (emulator_->Device().empty()) {
            QSKIP("vaultscan-emulator is not built or does not start");
        }
        pty_ = QString::fromStdString(emulator_->Device());
    }
    void cleanup() { emulator_.reset(); }

    void GetArchivesThenSaveTwo() {
        TemporarySettings folder;
        {
            // The inner scope ends the settings object before RetrievalApp is built, as the port
            // entries must be stored by then.
            const auto settings = OpenSettings();
            settings->setValue(QStringLiteral("PortTable/COM1"), pty_);
            settings->setValue(QStringLiteral("ComSettings/Port"), 0);
        }
        RetrievalApp app;
        ScriptedPrompts prompts;
        RetrievalDialog dialog(PortChoice{app.PortIndex(), {}}, &prompts, app.Ports());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The spy has to exist before the click, since it records only signals emitted after its
        // creation.
        QSignalSpy finished(&dialog, &RetrievalDialog::RunFinished);

        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("getArchives")),
                          Qt::LeftButton);
        QVERIFY(dialog.Progress() != nullptr && dialog.Progress()->isVisible());
        QVERIFY(finished.wait(240000));
        QCOMPARE(finished.at(0).at(0).value<vs::ResultCode>(), vs::rc::kOk);
        QVERIFY2(prompts.retryTexts.isEmpty(), qPrintable(prompts.retryReasons.join(u' ')));
        QVERIFY(dialog.Progress() == nullptr);

        ArchiveListCtrl* list = dialog.List();
        QCOMPARE(list->topLevelItemCount(), 8);
        for (int row = 0; row < 8; ++row) {
            QVERIFY2(!list->topLevelItem(row)->text(0).startsWith(QStringLiteral("Error")),
                     qPrintable(list->topLevelItem(row)->text(0)));
        }

        list->topLevelItem(1)->setSelected(true);
        list->topLevelItem(4)->setSelected(true);
        const QString one = folder.Folder() + QStringLiteral("/row1.dtf");
        const QString four = folder.Folder() + QStringLiteral("/row4.dtf");
        // One path for each selected row, in row order, set before OnSave asks for names.
        prompts.savePaths = {one, four};
        dialog.OnSave();
        QCOMPARE(prompts.offeredNames.size(), 2);
        QVERIFY(prompts.fileErrors.isEmpty());

        const vs::ArchiveSlots& slots = dialog.Slots();
        for (const auto& [row, path] : {std::pair{1, one}, std::pair{4, four}}) {
            // The dumps are named by archive number, not by row, so the row is translated first.
            const auto archive = slots.ArchiveNumberOfRow(static_cast<std::size_t>(row));
            QVERIFY(archive.has_value());
            const QString dump = dumps_.filePath(QStringLiteral("archive-%1.dtf").arg(*archive));
            const QByteArray expected = FileBytes(dump);
            // Two empty arrays would compare equal, so the reference must hold bytes for the
            // comparison to mean anything.
            QVERIFY(!expected.isEmpty());
            QCOMPARE(FileBytes(path), expected);
        }
    }

private:
    QTemporaryDir dumps_;
    std::unique_ptr<Emulator> emulator_;
    QString pty_;
};

QTEST_MAIN(WholeRunTest)
#include "whole_run_test.moc"
