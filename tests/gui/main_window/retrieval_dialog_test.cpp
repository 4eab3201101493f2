// The main window without a logger: the stored port, the list after a fill, the Save command
// over prepared archive slots, and a run that cannot open its port.
#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "gui/main_window/archive_list_ctrl.h"
#include "gui/main_window/port_box.h"
#include "gui/main_window/port_settings.h"
#include "gui/main_window/retrieval_app.h"
#include "gui/main_window/retrieval_dialog.h"
#include "gui_test_support.h"
#include "workflow/archive_list.h"

using namespace vs::gui;
using namespace vs::gui::test;

namespace {

enum class CloseBy { kExitButton, kEscape, kCloseBox };
constexpr int kNoPick = -2;  // the port box is left as it came up

void CloseWindow(RetrievalDialog& dialog, CloseBy how) {
    switch (how) {
        case CloseBy::kExitButton:
            QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("exit")),
                              Qt::LeftButton);
            break;
        case CloseBy::kEscape:
            QTest::keyClick(&dialog, Qt::Key_Escape);
            break;
        case CloseBy::kCloseBox:
            dialog.close();
            break;
    }
}

// Eight slots: archives with deployments 11 to 18, except slot 3, which failed with 12.
void FillSlots(vs::ArchiveSlots& slots) {
    const char* descriptions[] = {"Lake Temp 1998", "a.b",    "",     "unused",
                                  "Harbour",        "Dock 4", "Pier", "Buoy"};
    for (std::size_t k = 0; k < vs::kArchiveSlotCount; ++k) {
        slots[k].image = LoadBuilt(Deployment(static_cast<std::uint16_t>(11 + k), descriptions[k]));
        slots[k].result = 0;
    }
    slots[3].image.reset();
    slots[3].result = vs::rc::kSecondEndMarker;
}

}  // namespace

Q_DECLARE_METATYPE(CloseBy)

class RetrievalDialogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The port is read at start-up and stored however the window is closed; a stored value
    // outside the box selects nothing, and closing then stores -1.
    void PortSetting_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("shownAtStart");
        QTest::addColumn<int>("picked");
        QTest::addColumn<CloseBy>("closeBy");
        QTest::addColumn<int>("storedAfter");
        QTest::newRow("no setting gives COM1")
            << QVariant() << 0 << kNoPick << CloseBy::kExitButton << 0;
        QTest::newRow("COM3 picked, Exit") << QVariant(0) << 0 << 2 << CloseBy::kExitButton << 2;
        QTest::newRow("COM3 picked, Esc") << QVariant(1) << 1 << 2 << CloseBy::kEscape << 2;
        QTest::newRow("COM4 picked, close box") << QVariant(0) << 0 << 3 << CloseBy::kCloseBox << 3;
        QTest::newRow("stored 2 shows COM3")
            << QVariant(2) << 2 << kNoPick << CloseBy::kExitButton << 2;
        QTest::newRow("stored 7 selects nothing, stores -1")
            << QVariant(7) << -1 << kNoPick << CloseBy::kExitButton << -1;
    }
    void PortSetting() {
        QFETCH(QVariant, stored);
        QFETCH(int, shownAtStart);
        QFETCH(int, picked);
        QFETCH(CloseBy, closeBy);
        QFETCH(int, storedAfter);
        TemporarySettings folder;
        if (stored.isValid()) {
            OpenSettings()->setValue(QStringLiteral("ComSettings/Port"), stored);
        }

        RetrievalApp app;
        RetrievalDialog dialog(PortChoice{app.PortIndex(), {}});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.Ports()->currentIndex(), shownAtStart);
        if (picked != kNoPick) {
            dialog.Ports()->setCurrentIndex(picked);
        }
        CloseWindow(dialog, closeBy);
        QVERIFY(!dialog.isVisible());

        QCOMPARE(OpenSettings()->value(QStringLiteral("ComSettings/Port")).toInt(), storedAfter);
        QCOMPARE(RetrievalApp().PortIndex(), storedAfter);
    }

    void ListShowsTheSlots() {
        TemporarySettings folder;
        RetrievalDialog dialog(PortChoice{});
        auto* logger = dialog.findChild<QLabel*>(QStringLiteral("loggerText"));
        auto* serial = dialog.findChild<QLabel*>(QStringLiteral("serialNumber"));
        QCOMPARE(logger->text(), QString());

        // Slot 0 failed: the summary lines keep what they had (empty after start-up).
        FillSlots(dialog.Slots());
        dialog.Slots()[0].result = vs::rc::kBlockChecksum;
        dialog.FillArchiveList();
        QCOMPARE(logger->text(), QString());
        QCOMPARE(serial->text(), QString());

        dialog.Slots()[0].result = 0;
        dialog.FillArchiveList();
        QCOMPARE(logger->text(), QStringLiteral("TOVIK R41"));
        QCOMPARE(serial->text(), QStringLiteral("Serial Number: 41000123"));
        QCOMPARE(serial->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);

        ArchiveListCtrl* list = dialog.List();
        QCOMPARE(list->topLevelItemCount(), 8);
        QCOMPARE(list->headerItem()->text(4), QStringLiteral("Description"));
        const vs::ArchiveListTexts texts = vs::FillArchiveList(dialog.Slots());
        for (int row = 0; row < 8; ++row) {
            for (int c = 0; c < 5; ++c) {
                QCOMPARE(list->topLevelItem(row)->text(c),
                         QString::fromStdString(texts.rows[row].cells[c]));
            }
        }
        QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("11"));
        QCOMPARE(list->topLevelItem(0)->text(4), QStringLiteral("Lake Temp 1998"));
        QCOMPARE(list->topLevelItem(3)->text(0), QStringLiteral("Error: 12"));
        QCOMPARE(list->topLevelItem(3)->text(1), QString());
    }

    // Rows 1, 3 (failed), 4 and 6 selected, the first dialog cancelled: dialogs for rows 1, 4
    // and 6 in that order, none for the failed row, and rows 4 and 6 written byte for byte.
    void SaveGoesThroughSelectedArchivesInRowOrder() {
        TemporarySettings folder;
        ScriptedPrompts prompts;
        RetrievalDialog dialog(PortChoice{}, &prompts);
        FillSlots(dialog.Slots());
        dialog.FillArchiveList();
        for (int row : {6, 3, 4, 1}) {
            dialog.List()->topLevelItem(row)->setSelected(true);
        }
        const QString four = folder.Folder() + QStringLiteral("/four.dtf");
        const QString six = folder.Folder() + QStringLiteral("/six.dtf");
        QFile existing(six);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write(QByteArray(100000, 'x'));  // longer than the archive: must not remain
        existing.close();
        prompts.savePaths = {std::nullopt, four, six};

        dialog.OnSave();
        QCOMPARE(prompts.offeredNames,
                 QStringList({QStringLiteral("a_b.dtf"), QStringLiteral("Harbour.dtf"),
                              QStringLiteral("Pier.dtf")}));
        QCOMPARE(FileBytes(four), ImageBytes(*dialog.Slots()[4].image));
        QCOMPARE(FileBytes(six), ImageBytes(*dialog.Slots()[6].image));
        QVERIFY(prompts.fileErrors.isEmpty());
        QCOMPARE(prompts.lengthProblems, 0);
        for (int row : {1, 3, 4, 6}) {
            QVERIFY(dialog.List()->IsSelected(row));  // saving leaves the selection alone
        }
    }

    // A file that cannot be written stops the command: the reason is shown once, and the rows
    // after it are not offered.
    void SaveStopsAtAFileThatCannotBeWritten() {
        TemporarySettings folder;
        ScriptedPrompts prompts;
        RetrievalDialog dialog(PortChoice{}, &prompts);
        FillSlots(dialog.Slots());
        dialog.FillArchiveList();
        for (int row : {0, 2, 5}) {
            dialog.List()->topLevelItem(row)->setSelected(true);
        }
        const QString first = folder.Folder() + QStringLiteral("/first.dtf");
        const QString nowhere = folder.Folder() + QStringLiteral("/no/such/folder/x.dtf");
        prompts.savePaths = {first, nowhere, folder.Folder() + QStringLiteral("/third.dtf")};

        dialog.OnSave();
        QCOMPARE(prompts.offeredNames.size(), 2);
        QCOMPARE(prompts.offeredNames[1], QStringLiteral("untitled.dtf"));
        QCOMPARE(prompts.fileErrors.size(), 1);
        QVERIFY2(prompts.fileErrors[0].contains(nowhere), qPrintable(prompts.fileErrors[0]));
        QCOMPARE(FileBytes(first), ImageBytes(*dialog.Slots()[0].image));
        QVERIFY(!QFile::exists(folder.Folder() + QStringLiteral("/third.dtf")));
    }

    // Descriptions are read as the command line and the export read them: UTF-8 where they
    // are valid UTF-8, Latin-1 otherwise; the proposed name never ends inside a character.
    void TextsReadAsUtf8ElseLatin1InTheListAndTheProposedName() {
        TemporarySettings folder;
        ScriptedPrompts prompts;
        RetrievalDialog dialog(PortChoice{}, &prompts);
        FillSlots(dialog.Slots());
        dialog.Slots()[0].image = LoadBuilt(Deployment(11, "a\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9 x"));
        dialog.Slots()[1].image = LoadBuilt(Deployment(12, "Lake \xB0"));
        dialog.FillArchiveList();
        const int description = 4;
        QCOMPARE(dialog.List()->topLevelItem(0)->text(description),
                 QString::fromUtf8("a\u00E9\u00E9\u00E9\u00E9 x"));
        QCOMPARE(dialog.List()->topLevelItem(1)->text(description),
                 QString::fromUtf8("Lake \u00B0"));
        dialog.List()->topLevelItem(0)->setSelected(true);
        dialog.List()->topLevelItem(1)->setSelected(true);
        prompts.savePaths = {std::nullopt, std::nullopt};
        dialog.OnSave();
        QCOMPARE(prompts.offeredNames,
                 QStringList({QString::fromUtf8("a\u00E9\u00E9\u00E9\u00E9_x.dtf"),
                              QString::fromUtf8("Lake_\u00B0.dtf")}));
    }

    void NoRowSelectedSavesNothing() {
        TemporarySettings folder;
        ScriptedPrompts prompts;
        RetrievalDialog dialog(PortChoice{}, &prompts);
        FillSlots(dialog.Slots());
        dialog.FillArchiveList();
        dialog.OnSave();
        QVERIFY(prompts.offeredNames.isEmpty());
    }

    // No port selected: the run opens port 0, which names no device. The question shows code
    // 3 and says why in words; Yes runs again from the start, No leaves the window usable
    // again with the list of the run that failed.
    void FailedRunAsksToTryAgain() {
        TemporarySettings folder;
        ScriptedPrompts prompts;
        prompts.retries = {true, false};
        RetrievalDialog dialog(PortChoice{7, {}}, &prompts);
        FillSlots(dialog.Slots());
        dialog.FillArchiveList();
        dialog.List()->topLevelItem(2)->setSelected(true);
        dialog.show();
        QSignalSpy finished(&dialog, &RetrievalDialog::RunFinished);
        auto* save = dialog.findChild<QPushButton*>(QStringLiteral("save"));

        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("getArchives")),
                          Qt::LeftButton);
        QVERIFY(dialog.Running());
        QVERIFY(!save->isEnabled());
        QVERIFY(!dialog.List()->IsSelected(2));
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 30000);
        QVERIFY(!dialog.Running());

        const QString question =
            QStringLiteral("An error (#3) occurred.\nWould you like to try again?");
        QCOMPARE(prompts.retryTexts, QStringList({question, question}));
        QVERIFY2(prompts.retryReasons[0].startsWith(QStringLiteral("No such device")),
                 qPrintable(prompts.retryReasons[0]));
        QCOMPARE(finished.at(1).at(0).value<vs::ResultCode>(), vs::rc::kPortFailed);
        QVERIFY(dialog.Progress() == nullptr);
        // Usable again: Save waits only for a row to be chosen.
        QVERIFY(!save->isEnabled());
        dialog.List()->topLevelItem(2)->setSelected(true);
        QVERIFY(save->isEnabled());
        // The list shows this run, which read nothing: no row of the earlier fill is left.
        QCOMPARE(dialog.List()->topLevelItemCount(), 8);
        QCOMPARE(dialog.List()->topLevelItem(3)->text(0), QString());
        QVERIFY(!dialog.Slots()[0].Readable());
    }

    // F1 (and the window's context menu) offer the about box.
    void AboutBox() {
        TemporarySettings folder;
        RetrievalDialog dialog(PortChoice{});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QList<QAction*> actions = dialog.actions();
        QVERIFY(std::any_of(actions.begin(), actions.end(), [](const QAction* action) {
            return action->text() == QStringLiteral("&About Datrek...");
        }));
        QCOMPARE(dialog.contextMenuPolicy(), Qt::ActionsContextMenu);

        QString title;
        QStringList texts;
        QTimer::singleShot(0, [&] {
            QWidget* about = QApplication::activeModalWidget();
            QVERIFY(about != nullptr);
            title = about->windowTitle();
            for (const QLabel* label : about->findChildren<QLabel*>()) {
                texts << label->text();
            }
            QTest::mouseClick(about->findChild<QPushButton*>(), Qt::LeftButton);
        });
        QTest::keyClick(&dialog, Qt::Key_F1);
        QCOMPARE(title, QStringLiteral("About Datrek"));
        QVERIFY(texts.contains(QStringLiteral("Vaultscan\nVersion 1.0")));
    }
};

QTEST_MAIN(RetrievalDialogTest)
#include "retrieval_dialog_test.moc"
