// The main window without a logger: the stored port, the list after a fill, the Save command
// over prepared archive slots, and a run that cannot open its port.
#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "gui/main_window/archive_list_ctrl.h"
#include "gui/main_window/archive_list_delegate.h"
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

    // Nothing waits for Exit: a choice, a typed path and a new size are stored once they
    // have settled, so that a window killed at logout loses none of them. A stored value the
    // box cannot show is left alone until the user chooses.
    void SettingsAreStoredAsTheyChange() {
        TemporarySettings folder;
        OpenSettings()->setValue(QStringLiteral("ComSettings/Port"), 7);
        auto dialog = std::make_unique<RetrievalDialog>(PortChoice{7, {}});
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        QTest::qWait(600);
        QCOMPARE(OpenSettings()->value(QStringLiteral("ComSettings/Port")).toInt(), 7);

        dialog->Ports()->setCurrentIndex(2);
        QTRY_COMPARE(OpenSettings()->value(QStringLiteral("ComSettings/Port")).toInt(), 2);
        dialog->Ports()->lineEdit()->clear();
        QTest::keyClicks(dialog->Ports()->lineEdit(), QStringLiteral("/dev/ttyUSB3"));
        QTRY_COMPARE(OpenSettings()->value(QStringLiteral("ComSettings/Device")).toString(),
                     QStringLiteral("/dev/ttyUSB3"));
        const QSize bigger = dialog->size() + QSize(40, 30);
        dialog->resize(bigger);
        QTRY_COMPARE(OpenSettings()->value(QStringLiteral("Window/Size")).toSize(), bigger);
        dialog.reset();  // gone without Exit, as at a SIGTERM
        QCOMPARE(LoadPortChoice(*OpenSettings()).device, QStringLiteral("/dev/ttyUSB3"));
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

    // What a row cannot say in its cells it says in its tooltip, as typed and wrapped: a
    // row the run did not come to reads "Not read" and cannot be chosen for saving; an
    // archive not fully checked has a mark after its points; a logger's "<b>" is no markup,
    // and a description cut short shows whole in its tooltip.
    void RowsSayWhatTheyAre() {
        TemporarySettings folder;
        RetrievalDialog dialog(PortChoice{});
        FillSlots(dialog.Slots());
        vs::ArchivePlan plan = Deployment(11, "<b>Lake</b> 1998 at the weir, all sensors on");
        plan.loggerText = "<b>R41</b>";
        dialog.Slots()[0].image = LoadBuilt(plan);
        dialog.Slots()[0].read.check = vs::CopyCheck::kLastBlockUnchecked;
        dialog.Slots()[1].read.check = vs::CopyCheck::kNoBlockChecked;
        dialog.Slots()[7].image.reset();
        dialog.FillArchiveList();
        dialog.List()->header()->resizeSection(3, 60);
        dialog.resize(300, dialog.height());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        ArchiveListCtrl* list = dialog.List();

        auto* logger = dialog.findChild<QLabel*>(QStringLiteral("loggerText"));
        QCOMPARE(logger->textFormat(), Qt::PlainText);
        QCOMPARE(logger->text(), QStringLiteral("<b>R41</b>"));

        QVERIFY(list->topLevelItem(0)->text(3).endsWith(QStringLiteral(" *")));
        QVERIFY(PlainText(list->topLevelItem(0)->toolTip(3))
                    .startsWith(QStringLiteral("Last block unchecked")));
        QVERIFY(list->topLevelItem(1)->text(3).endsWith(QStringLiteral(" *")));
        QVERIFY(PlainText(list->topLevelItem(1)->toolTip(0))
                    .startsWith(QStringLiteral("No block checked")));
        QVERIFY(!list->topLevelItem(2)->text(3).endsWith(QStringLiteral(" *")));
        QVERIFY(list->topLevelItem(2)->toolTip(0).isEmpty());

        QTreeWidgetItem* unread = list->topLevelItem(7);
        QCOMPARE(unread->text(0), QStringLiteral("Not read"));
        QVERIFY(!(unread->flags() & Qt::ItemIsSelectable));
        list->selectAll();
        QVERIFY(!list->IsSelected(7));
        QVERIFY(list->IsSelected(3));  // a failed row may be chosen, and is passed over

        // The description does not fit its column: its tooltip holds it whole, as typed.
        const auto* delegate = static_cast<ArchiveListDelegate*>(list->itemDelegate());
        const QModelIndex description = list->model()->index(0, 4);
        const QString tip =
            delegate->CellToolTip(description, list->header()->sectionSize(4), list->font());
        QVERIFY(list->topLevelItem(0)->text(4).startsWith(QStringLiteral("<b>Lake</b> 1998")));
        QVERIFY2(PlainText(tip).startsWith(list->topLevelItem(0)->text(4) + u'\n'),
                 qPrintable(tip));
        QVERIFY(PlainText(tip).contains(QStringLiteral("Last block unchecked")));
        const QModelIndex deployment = list->model()->index(0, 0);
        QCOMPARE(delegate->CellToolTip(deployment, 200, list->font()),
                 list->topLevelItem(0)->toolTip(0));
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
        // The status line names the rows left unsaved, counted from 1 as they stand.
        QCOMPARE(dialog.SaveStatus(),
                 QStringLiteral("Saved 2 archives in %1: four.dtf, six.dtf. Not saved: row 2 (no "
                                "file chosen); row 4 (Error: 12).")
                     .arg(folder.Folder()));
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
    // again. A run that found no logger leaves the list, the summary lines and every archive
    // as they were; before each run the unsaved archives were asked about.
    void FailedRunAsksToTryAgain() {
        TemporarySettings folder;
        ScriptedPrompts prompts;
        prompts.retries = {true, false};
        RetrievalDialog dialog(PortChoice{7, {}}, &prompts);
        FillSlots(dialog.Slots());
        dialog.FillArchiveList();
        const vs::LoggerImage* first = dialog.Slots()[0].image.get();
        auto* logger = dialog.findChild<QLabel*>(QStringLiteral("loggerText"));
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
        QCOMPARE(dialog.List()->topLevelItemCount(), 8);
        QCOMPARE(dialog.List()->topLevelItem(0)->text(0), QStringLiteral("11"));
        QCOMPARE(dialog.List()->topLevelItem(3)->text(0), QStringLiteral("Error: 12"));
        QCOMPARE(logger->text(), QStringLiteral("TOVIK R41"));
        QCOMPARE(dialog.Slots()[0].image.get(), first);
        const QString unsaved = QStringLiteral(
            "7 archives read from logger 41000123 have not been saved. Save them, discard them, "
            "or cancel?");
        QCOMPARE(prompts.unsavedTexts, QStringList({unsaved, unsaved}));
    }

    // Tab follows the controls as they stand on screen, row by row, left to right.
    void TabOrderFollowsTheScreen() {
        TemporarySettings folder;
        RetrievalDialog dialog(PortChoice{});
        const QStringList expected = {QStringLiteral("port"),
                                      QStringLiteral("getArchives"),
                                      QStringLiteral("readFailedAgain"),
                                      QStringLiteral("archiveList"),
                                      QStringLiteral("save"),
                                      QStringLiteral("saveSelected"),
                                      QStringLiteral("saveAll"),
                                      QStringLiteral("open"),
                                      QStringLiteral("exit")};
        QStringList order;
        QWidget* widget = dialog.Ports();
        do {
            if (expected.contains(widget->objectName()) && !order.contains(widget->objectName())) {
                order << widget->objectName();
            }
            widget = widget->nextInFocusChain();
        } while (widget != dialog.Ports());
        QCOMPARE(order, expected);
        // The command the window is for has the focus at the start.
        QCOMPARE(dialog.focusWidget(),
                 dialog.findChild<QPushButton*>(QStringLiteral("getArchives")));
    }

    // The list's own menu: "Read Again" on a failed row, once the logger's current archive
    // is known; Shift+F10 opens it for the current row.
    void ListMenuReadsAFailedRowAgain() {
        TemporarySettings folder;
        RetrievalDialog dialog(PortChoice{});
        FillSlots(dialog.Slots());
        dialog.FillArchiveList();
        const auto entry = [&dialog](int row) -> QAction* {
            const std::unique_ptr<QMenu> menu = dialog.ListMenu(row);
            for (QAction* action : menu->actions()) {
                if (action->objectName() == QStringLiteral("readAgain")) {
                    return action->isEnabled() ? action : nullptr;
                }
            }
            return nullptr;
        };
        QVERIFY(entry(1) == nullptr);  // holds its archive
        QVERIFY(entry(3) == nullptr);  // failed, but which archive it is is not known
        dialog.Slots().currentArchive = 2;
        dialog.FillArchiveList();
        QVERIFY(entry(3) != nullptr);
        QVERIFY(dialog.findChild<QPushButton*>(QStringLiteral("readFailedAgain"))->isEnabled());

        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.activateWindow();
        dialog.List()->setFocus();
        dialog.List()->setCurrentItem(dialog.List()->topLevelItem(3));
        QStringList shown;
        QTimer::singleShot(0, [&shown] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (const QAction* action : menu->actions()) {
                    shown << action->text();
                }
                menu->close();
            }
        });
        QTest::keyClick(dialog.List(), Qt::Key_F10, Qt::ShiftModifier);
        QVERIFY2(shown.contains(QStringLiteral("Read &Again")), qPrintable(shown.join(u',')));
        QVERIFY(shown.contains(QStringLiteral("&About Datrek...")));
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
