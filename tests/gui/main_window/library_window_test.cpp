// The main window and the archive library: every save is recorded in the library the user
// chose (and the choice is remembered), a library that cannot be opened leaves the files
// saved and says so, and how each archive was checked shows in its row.
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "gui/main_window/archive_list_ctrl.h"
#include "gui/main_window/port_settings.h"
#include "gui/main_window/retrieval_dialog.h"
#include "gui_test_support.h"
#include "library/archive_library.h"

using namespace vs::gui;
using namespace vs::gui::test;

namespace {

// Rows 0 to 2 hold deployments 31 to 33 of a run whose current archive was 5: row 0 was read
// while it recorded, row 1 with its last block unchecked; row 3 repeats row 2's deployment.
void FillReadSlots(vs::ArchiveSlots& slots) {
    slots.currentArchive = 5;
    for (std::size_t k = 0; k < 3; ++k) {
        slots[k].image = LoadBuilt(Deployment(static_cast<std::uint16_t>(31 + k), "Weir"));
        slots[k].read.readAt = 1700000000;
        slots[k].read.archiveNumber = *slots.ArchiveNumberOfRow(k);
        slots[k].read.currentArchive = 5;
    }
    slots[1].read.check = vs::CopyCheck::kLastBlockUnchecked;
    slots[3].result = vs::rc::kDuplicateDeployment;
    slots[3].failure = "the logger sent deployment 33 for archive 3 and again for archive 2";
}

std::vector<vs::ArchiveRecord> Records(const QString& library) {
    vs::ArchiveLibrary opened;
    if (!opened.Open(library.toStdString()).Ok()) {
        return {};
    }
    std::vector<vs::ArchiveRecord> records;
    opened.List({}, records);
    return records;
}

}  // namespace

class LibraryWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void EverySaveIsRecordedInTheChosenLibrary() {
        TemporarySettings settings;
        QTemporaryDir out;
        ScriptedPrompts prompts;
        const QString library = out.filePath(QStringLiteral("mine.sqlite"));
        {
            RetrievalDialog dialog(PortChoice{}, &prompts);
            prompts.libraryFiles = {library};
            dialog.ChooseLibrary();
            FillReadSlots(dialog.Slots());
            dialog.FillArchiveList();
            // "Save" for row 0, "Save All..." for the rest.
            dialog.List()->topLevelItem(0)->setSelected(true);
            const QString single = out.filePath(QStringLiteral("single.dtf"));
            prompts.savePaths = {single};
            dialog.OnSave();
            prompts.folders = {out.path()};
            dialog.OnSaveAll();
            QVERIFY(prompts.fileErrors.isEmpty());
            // Row 0 is already in the folder: single.dtf is its copy, saved while it was the
            // current archive, which holds all of it.
            QCOMPARE(dialog.SaveStatus(),
                     QStringLiteral("Saved 2 archives in %1: 41000123-32.dtf, 41000123-33.dtf; "
                                    "single.dtf was already there. Not saved: row 4 (Error: 36); "
                                    "rows 5, 6, 7 and 8 (not read).")
                         .arg(QDir(out.path()).absolutePath()));
        }
        const std::vector<vs::ArchiveRecord> records = Records(library);
        QCOMPARE(records.size(), std::size_t{3});
        for (const vs::ArchiveRecord& record : records) {
            QCOMPARE(record.origin, vs::CopyOrigin::kSaved);
            // Row 0 was the current archive; the others were final, row 1 not fully checked.
            QCOMPARE(record.final, record.deployment != 31);
            QCOMPARE(vs::ProvesArchive(record), record.deployment == 33);
        }
        // The next window records into the same library.
        RetrievalDialog next(PortChoice{}, &prompts);
        QCOMPARE(next.LibraryPath(), library);
    }

    void ALibraryThatCannotBeOpenedLeavesTheFilesSaved() {
        TemporarySettings settings;
        QTemporaryDir out;
        ScriptedPrompts prompts;
        RetrievalDialog dialog(PortChoice{}, &prompts);
        prompts.libraryFiles = {out.path()};  // a folder
        dialog.ChooseLibrary();
        FillReadSlots(dialog.Slots());
        dialog.FillArchiveList();
        QTemporaryDir into;
        prompts.folders = {into.path()};
        dialog.OnSaveAll();
        QVERIFY(prompts.fileErrors.isEmpty());
        QCOMPARE(QDir(into.path()).entryList(QDir::Files).size(), 3);
        QVERIFY2(dialog.SaveStatus().startsWith(QStringLiteral("Saved 3 archives")),
                 qPrintable(dialog.SaveStatus()));
        QVERIFY2(
            dialog.SaveStatus().contains(QStringLiteral("The archive library was not updated: ")),
            qPrintable(dialog.SaveStatus()));
    }

    void HowEachArchiveWasCheckedShowsInItsRow() {
        TemporarySettings settings;
        ScriptedPrompts prompts;
        RetrievalDialog dialog(PortChoice{}, &prompts);
        FillReadSlots(dialog.Slots());
        dialog.FillArchiveList();
        const QTreeWidget* list = dialog.List();
        QCOMPARE(list->topLevelItem(0)->text(4), QStringLiteral("Weir"));
        QCOMPARE(list->topLevelItem(1)->text(4), QStringLiteral("Weir [last block unchecked]"));
        QVERIFY(
            PlainText(list->topLevelItem(1)->toolTip(4)).startsWith(QStringLiteral("Last block")));
        QCOMPARE(list->topLevelItem(3)->text(0), QStringLiteral("Error: 36"));
        QCOMPARE(list->topLevelItem(3)->text(4), QString::fromStdString(dialog.Slots()[3].failure));
        QCOMPARE(PlainText(list->topLevelItem(3)->toolTip(0)),
                 QStringLiteral("Error 36: ") + QString::fromStdString(dialog.Slots()[3].failure));
    }
};

QTEST_MAIN(LibraryWindowTest)
#include "library_window_test.moc"
