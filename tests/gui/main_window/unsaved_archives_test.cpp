// What was read stays until it is saved or knowingly discarded: every way of letting the
// archives go asks first while some are saved nowhere, and asks nothing once every one is in
// a file that still holds it. Rows saved in the window carry a mark, and so does the title
// of a viewer showing one.
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "gui/main_window/archive_list_ctrl.h"
#include "gui/main_window/archive_list_delegate.h"
#include "gui/main_window/port_settings.h"
#include "gui/main_window/retrieval_dialog.h"
#include "gui/main_window/viewer_launcher.h"
#include "gui/viewer/archive_viewer.h"
#include "gui_test_support.h"

using namespace vs::gui;
using namespace vs::gui::test;

namespace {

enum class LetGoBy { kGetArchives, kExit, kEscape, kCloseBox, kSessionEnd };

// Rows 0 to 2 hold archives, row 3 failed; the rest were not read.
void FillSlots(vs::ArchiveSlots& slots) {
    for (std::size_t k = 0; k < 3; ++k) {
        slots[k].image = LoadBuilt(Deployment(static_cast<std::uint16_t>(61 + k), "Weir"));
    }
    slots[3].result = vs::rc::kBlockChecksum;
    slots.currentArchive = 3;
}

QPushButton* ButtonOf(RetrievalDialog& dialog, const char* name) {
    return dialog.findChild<QPushButton*>(QString::fromLatin1(name));
}

// Lets the archives go as a person would; true when the window went on to do it.
bool LetGo(RetrievalDialog& dialog, LetGoBy by) {
    switch (by) {
        case LetGoBy::kGetArchives: {
            QTest::mouseClick(ButtonOf(dialog, "getArchives"), Qt::LeftButton);
            const bool started = dialog.Running();
            return QTest::qWaitFor([&] { return !dialog.Running(); }, 30000) && started;
        }
        case LetGoBy::kExit:
            QTest::mouseClick(ButtonOf(dialog, "exit"), Qt::LeftButton);
            return !dialog.isVisible();
        case LetGoBy::kEscape:
            QTest::keyClick(&dialog, Qt::Key_Escape);
            return !dialog.isVisible();
        case LetGoBy::kCloseBox:
            dialog.close();
            return !dialog.isVisible();
        case LetGoBy::kSessionEnd:
            return dialog.MayEndSession(true);
    }
    return false;
}

}  // namespace

Q_DECLARE_METATYPE(LetGoBy)
Q_DECLARE_METATYPE(vs::gui::UnsavedAnswer)

class UnsavedArchivesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void AskedBeforeTheyGo_data() {
        QTest::addColumn<LetGoBy>("by");
        QTest::addColumn<UnsavedAnswer>("answer");
        QTest::addColumn<bool>("folderChosen");
        QTest::addColumn<bool>("goesOn");
        const std::pair<const char*, LetGoBy> ways[] = {
            {"Get Archives", LetGoBy::kGetArchives},
            {"Exit", LetGoBy::kExit},
            {"Esc", LetGoBy::kEscape},
            {"close box", LetGoBy::kCloseBox},
            {"logout", LetGoBy::kSessionEnd},
        };
        for (const auto& [name, by] : ways) {
            const QByteArray way(name);
            QTest::newRow(way + ", Cancel") << by << UnsavedAnswer::kCancel << false << false;
            QTest::newRow(way + ", Discard") << by << UnsavedAnswer::kDiscard << false << true;
            QTest::newRow(way + ", Save All") << by << UnsavedAnswer::kSaveAll << true << true;
        }
        // Save All whose folder question is cancelled has saved nothing: nothing goes.
        QTest::newRow("Exit, Save All, no folder")
            << LetGoBy::kExit << UnsavedAnswer::kSaveAll << false << false;
    }
    void AskedBeforeTheyGo() {
        QFETCH(LetGoBy, by);
        QFETCH(UnsavedAnswer, answer);
        QFETCH(bool, folderChosen);
        QFETCH(bool, goesOn);
        TemporarySettings settings;
        QTemporaryDir out;
        ScriptedPrompts prompts;
        prompts.unsavedAnswers = {answer};
        if (folderChosen) {
            prompts.folders = {out.path()};
        }
        RetrievalDialog dialog(PortChoice{-1, {}}, &prompts);  // a run finds no port
        FillSlots(dialog.Slots());
        dialog.FillArchiveList();
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        QCOMPARE(LetGo(dialog, by), goesOn);
        QCOMPARE(prompts.unsavedTexts,
                 QStringList({QStringLiteral("3 archives read from logger 41000123 have not been "
                                             "saved. Save them, discard them, or cancel?")}));
        QCOMPARE(QDir(out.path()).entryList(QDir::Files).size(), folderChosen ? 3 : 0);
        // Whatever the answer, the window still holds what it read: a run that finds no
        // logger takes nothing away.
        QVERIFY(dialog.Slots()[0].Readable());
        QCOMPARE(dialog.List()->topLevelItem(1)->text(0), QStringLiteral("62"));
    }

    // Saved in this window, every row is marked and nothing asks; a copy that is deleted
    // afterwards no longer counts. A viewer opened before the save names the file after it.
    void SavedRowsAreMarkedAndLetGoWithoutAQuestion() {
        TemporarySettings settings;
        QTemporaryDir out;
        ScriptedPrompts prompts;
        RetrievalDialog dialog(PortChoice{-1, {}}, &prompts);
        FillSlots(dialog.Slots());
        dialog.FillArchiveList();
        dialog.show();
        ArchiveViewer* viewer = dialog.Viewers()->OpenImage(*dialog.Slots()[1].image);
        QVERIFY(viewer->windowTitle().contains(QStringLiteral("not saved")));
        QCOMPARE(dialog.UnsavedCount(), 3);

        prompts.folders = {out.path()};
        QTest::mouseClick(ButtonOf(dialog, "saveAll"), Qt::LeftButton);
        QCOMPARE(dialog.UnsavedCount(), 0);
        ArchiveListCtrl* list = dialog.List();
        for (int row = 0; row < 8; ++row) {
            QCOMPARE(list->topLevelItem(row)->data(0, kSavedRole).toBool(), row < 3);
        }
        const QString second = out.filePath(QStringLiteral("41000123-62.dtf"));
        QVERIFY2(PlainText(list->topLevelItem(1)->toolTip(0)).contains(second),
                 qPrintable(list->topLevelItem(1)->toolTip(0)));
        QVERIFY(!viewer->windowTitle().contains(QStringLiteral("not saved")));
        QVERIFY(viewer->windowTitle().contains(QStringLiteral("41000123-62.dtf")));
        QCOMPARE(viewer->Path(), second);

        // A new run clears the status line of the last save; it finds no logger, so the
        // rows and their marks stay.
        QVERIFY(!dialog.SaveStatus().isEmpty());
        QVERIFY(LetGo(dialog, LetGoBy::kGetArchives));
        QVERIFY(prompts.unsavedTexts.isEmpty());
        QCOMPARE(dialog.SaveStatus(), QString());
        QVERIFY(list->topLevelItem(0)->data(0, kSavedRole).toBool());

        QVERIFY(QFile::remove(second));
        QCOMPARE(dialog.UnsavedCount(), 1);
        prompts.unsavedAnswers = {UnsavedAnswer::kCancel};
        QVERIFY(!LetGo(dialog, LetGoBy::kExit));
        QCOMPARE(prompts.unsavedTexts,
                 QStringList({QStringLiteral("1 archive read from logger 41000123 has not been "
                                             "saved. Save it, discard it, or cancel?")}));
        viewer->close();
    }
};

QTEST_MAIN(UnsavedArchivesTest)
#include "unsaved_archives_test.moc"
