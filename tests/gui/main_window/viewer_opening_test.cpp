// Every way into the viewer, as a user would take it: "Open..." and the recent files, a row
// of the list after a retrieval (double-click and Enter, from the image in memory), files
// dropped on the main window, and files named on the command line.
#include <QAction>
#include <QApplication>
#include <QCategoryAxis>
#include <QDateTime>
#include <QDir>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "core/time_zone.h"
#include "gui/main_window/archive_list_ctrl.h"
#include "gui/main_window/retrieval_dialog.h"
#include "gui/main_window/viewer_launcher.h"
#include "gui/viewer/archive_chart.h"
#include "gui/viewer/archive_viewer.h"
#include "gui/viewer/sample_table_model.h"
#include "gui/widgets/window_settings.h"
#include "gui_test_support.h"

using namespace vs;
using namespace vs::gui;
using namespace vs::gui::test;

namespace {

// A short archive, deployment `deployment`, written into `folder` as NAME.
QString WriteArchive(const QTemporaryDir& folder, const QString& name, std::uint16_t deployment) {
    ArchivePlan plan = CyclePlan(16384, 200);
    plan.deployment = deployment;
    const QString path = folder.filePath(name);
    return WriteBytes(path.toStdString(), BuildArchive(plan).File()) ? path : QString();
}

void CloseAll(ViewerLauncher& launcher) {
    for (ArchiveViewer* viewer : launcher.Viewers())
        delete viewer;
}

}  // namespace

class ViewerOpeningTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A test that fails half-way leaves no window to the next one.
    void cleanup() {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (qobject_cast<ArchiveViewer*>(window) != nullptr)
                delete window;
        }
    }

    void OpenChosenFilesAndRememberThem() {
        TemporarySettings settings;
        QTemporaryDir folder;
        const QString first = WriteArchive(folder, QStringLiteral("a.dtf"), 21);
        const QString second = WriteArchive(folder, QStringLiteral("b.dtf"), 22);
        const QString bad = folder.filePath(QStringLiteral("notes.dtf"));
        QVERIFY(WriteBytes(bad.toStdString(), std::vector<std::uint8_t>(400, 'x')));

        ViewerLauncher launcher;
        QStringList errors;
        launcher.SetErrorReport([&](QWidget*, const QString& text) { errors << text; });
        QStringList startedIn;
        launcher.SetFileChooser([&](QWidget*, const QString& start) {
            startedIn << start;
            return startedIn.size() == 1 ? QStringList{first, second, bad} : QStringList{};
        });
        StoreSaveFolder(*OpenSettings(), QStringLiteral("/saved/last"));
        launcher.OpenAction()->trigger();
        QCOMPARE(launcher.Viewers().size(), 2);
        QCOMPARE(launcher.Viewers()[0]->Path(), first);
        QCOMPARE(launcher.Viewers()[1]->Image().DeploymentNumber(), 22);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].contains(QStringLiteral("notes.dtf")) &&
                     errors[0].contains(QStringLiteral("not an archive")),
                 qPrintable(errors[0]));
        QCOMPARE(launcher.RecentFiles(), QStringList({second, first}));
        // The first dialog opened where archives were saved last, the next where these are.
        launcher.OpenAction()->trigger();
        QCOMPARE(startedIn,
                 QStringList({QStringLiteral("/saved/last"), QDir(folder.path()).absolutePath()}));

        // The same file again brings its window forward instead of a second one.
        QVERIFY(launcher.OpenFile(first) == launcher.Viewers()[0]);
        QCOMPARE(launcher.Viewers().size(), 2);
        QCOMPARE(launcher.RecentFiles().first(), first);

        // Open Recent, from a new session: its entries open the files; a vanished file is
        // reported and leaves the list.
        CloseAll(launcher);
        QVERIFY(QFile::remove(second));
        ViewerLauncher later;
        later.SetErrorReport([&](QWidget*, const QString& text) { errors << text; });
        const QList<QAction*> entries = later.RecentMenu()->actions();
        QCOMPARE(entries.size(), 2);
        QVERIFY(entries[0]->text().endsWith(QStringLiteral("a.dtf")));
        entries[0]->trigger();
        QCOMPARE(later.Viewers().size(), 1);
        later.RecentMenu()->actions()[1]->trigger();
        QCOMPARE(later.Viewers().size(), 1);
        QCOMPARE(errors.size(), 2);
        QCOMPARE(later.RecentFiles(), QStringList({first}));
        CloseAll(later);
    }

    // After a retrieval: double-click or Enter on a row shows that slot's archive as read,
    // without a file, and Enter does not start another run; a failed row opens nothing.
    void ListRowsOpenTheArchivesInMemory() {
        TemporarySettings settings;
        ScriptedPrompts prompts;
        RetrievalDialog dialog(PortChoice{}, &prompts);
        for (std::size_t k = 0; k < kArchiveSlotCount; ++k) {
            dialog.Slots()[k].image =
                LoadBuilt(Deployment(static_cast<std::uint16_t>(30 + k), "Pond"));
            dialog.Slots()[k].result = 0;
        }
        dialog.Slots()[2].image.reset();
        dialog.Slots()[2].result = rc::kSecondEndMarker;
        dialog.FillArchiveList();
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        ViewerLauncher* launcher = dialog.Viewers();
        QVERIFY(launcher != nullptr);
        ArchiveListCtrl* list = dialog.List();

        const QRect row1 = list->visualItemRect(list->topLevelItem(1));
        // A double click is a click and a second press within the double-click time.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row1.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row1.center());
        QCOMPARE(launcher->Viewers().size(), 1);
        ArchiveViewer* viewer = launcher->Viewers()[0];
        QCOMPARE(viewer->Image().DeploymentNumber(), 31);
        QVERIFY(viewer->Path().isEmpty());
        QVERIFY(viewer->windowTitle().contains(QStringLiteral("not saved")));
        // Its own copy: the next run may replace the slot.
        QVERIFY(viewer->Image().Data() != dialog.Slots()[1].image->Data());
        dialog.Slots()[1].image.reset();
        QCOMPARE(viewer->SummaryField(QStringLiteral("Deployment")), QStringLiteral("31"));

        list->setFocus();
        list->setCurrentItem(list->topLevelItem(4));
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(launcher->Viewers().size(), 2);
        QCOMPARE(launcher->Viewers()[1]->Image().DeploymentNumber(), 34);
        QVERIFY(!dialog.Running());
        QVERIFY(dialog.Progress() == nullptr);

        list->setCurrentItem(list->topLevelItem(2));
        QTest::keyClick(list, Qt::Key_Enter);
        QCOMPARE(launcher->Viewers().size(), 2);

        // "Open..." is a button of the window and an entry of its context menu.
        QVERIFY(dialog.findChild<QPushButton*>(QStringLiteral("open")) != nullptr);
        QVERIFY(dialog.actions().contains(launcher->OpenAction()));
        QCOMPARE(launcher->OpenAction()->shortcut(), QKeySequence(QKeySequence::Open));
        dialog.close();
    }

    // A ring that get saved without an end marker, or with one off the sample grid, opens
    // from its file and from memory alike, and the window says what is odd about it.
    void OddArchivesOpenWithTheirNote() {
        TemporarySettings settings;
        QTemporaryDir folder;
        ArchivePlan plan = CyclePlan(16384);
        plan.wrapMode = true;
        plan.wrapCount = 2;
        plan.wrapMarker = HeaderSizeFor(16384) + 40 * 4 + 1;
        const BuiltArchive offGrid = BuildArchive(plan);
        plan.wrapMarker -= 1;
        BuiltArchive unmarked = BuildArchive(plan);
        unmarked.memory[unmarked.endMarker] = 0x11;
        const struct {
            QString name;
            const BuiltArchive& archive;
            QString note;
            QString points;
        } cases[] = {
            {QStringLiteral("offgrid.dtf"), offGrid,
             QStringLiteral("The end-of-data marker is not on a sample boundary"),
             QString::number(RingSampleCount(16384, 4))},
            {QStringLiteral("unmarked.dtf"), unmarked,
             QStringLiteral("The memory has wrapped but holds no end-of-data marker"),
             QStringLiteral("0")},
        };
        ViewerLauncher launcher;
        QStringList errors;
        launcher.SetErrorReport([&](QWidget*, const QString& text) { errors << text; });
        for (const auto& c : cases) {
            const QString path = folder.filePath(c.name);
            QVERIFY(WriteBytes(path.toStdString(), c.archive.File()));
            ArchiveViewer* fromFile = launcher.OpenFile(path);
            QVERIFY2(fromFile != nullptr, qPrintable(errors.join(QLatin1Char('\n'))));
            QVERIFY2(fromFile->SummaryField(QStringLiteral("Note")).startsWith(c.note),
                     qPrintable(fromFile->SummaryField(QStringLiteral("Note"))));
            QCOMPARE(fromFile->SummaryField(QStringLiteral("Points")), c.points);
            ArchiveViewer* fromMemory = launcher.OpenImage(fromFile->Image());
            QVERIFY(fromMemory != nullptr);
            QCOMPARE(fromMemory->SummaryField(QStringLiteral("Note")),
                     fromFile->SummaryField(QStringLiteral("Note")));
        }
        QVERIFY(errors.isEmpty());
        const QString plain = WriteArchive(folder, QStringLiteral("plain.dtf"), 5);
        QVERIFY(launcher.OpenFile(plain)->SummaryField(QStringLiteral("Note")).isEmpty());
        CloseAll(launcher);
    }

    void DroppedFilesOpen() {
        TemporarySettings settings;
        QTemporaryDir folder;
        const QString path = WriteArchive(folder, QStringLiteral("dropped.dtf"), 44);
        RetrievalDialog dialog(PortChoice{});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        const QPoint at = dialog.rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&dialog, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&dialog, &drop);
        QCOMPARE(dialog.Viewers()->Viewers().size(), 1);
        QCOMPARE(dialog.Viewers()->Viewers()[0]->Image().DeploymentNumber(), 44);

        QMimeData text;
        text.setText(QStringLiteral("not a file"));
        QDragEnterEvent refused(at, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        refused.ignore();
        QApplication::sendEvent(&dialog, &refused);
        QVERIFY(!refused.isAccepted());
        dialog.close();
    }

    // The View menu's clock, as --tz and --utc choose it: UTC shows the same instants, a
    // named zone reads the archive as launched there; every open viewer follows, and the
    // choice is remembered.
    void TimeChoiceRereadsEveryViewer() {
        TemporarySettings settings;
        const ScopedTimeZone machine("Europe/Berlin");
        QTemporaryDir folder;
        ViewerLauncher launcher;
        ArchiveViewer* first = launcher.OpenFile(WriteArchive(folder, QStringLiteral("a.dtf"), 1));
        ArchiveViewer* second = launcher.OpenFile(WriteArchive(folder, QStringLiteral("b.dtf"), 2));
        QVERIFY(first != nullptr && second != nullptr);
        const QString local = first->Samples()->index(0, 1).data().toString();
        const double instant = first->Series().Times()[0];
        const auto expect = [&](ArchiveViewer* viewer, const QString& time, double at,
                                const QString& zone) {
            QCOMPARE(viewer->Samples()->index(0, 1).data().toString(), time);
            QCOMPARE(viewer->Series().Times()[0], at);
            QVERIFY2(viewer->Chart()->TimeAxis()->titleText().contains(zone),
                     qPrintable(viewer->Chart()->TimeAxis()->titleText()));
        };

        QSignalSpy asked(first, &ArchiveViewer::TimeChoiceRequested);
        first->Chart()->ZoomBy(0.5, first->Chart()->FullFrom());
        const double offset = first->Chart()->ViewFrom() - first->Chart()->FullFrom();
        launcher.ChooseTime(TimeChoice{QString(), true});
        // Winter: Berlin is an hour ahead of UTC.
        const QString utc = QDateTime::fromString(local, QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                                .addSecs(-3600)
                                .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        expect(first, utc, instant, QStringLiteral("UTC"));
        expect(second, utc, instant, QStringLiteral("UTC"));
        QCOMPARE(first->Chart()->ViewFrom() - first->Chart()->FullFrom(), offset);
        QCOMPARE(RememberedTimeChoice(), (TimeChoice{QString(), true}));

        // A logger launched in Tokyo counted from midnight there: the same wall-clock times
        // (neither zone keeps summer time in January), eight hours earlier.
        launcher.ChooseTime(TimeChoice{QStringLiteral("Asia/Tokyo"), false});
        expect(first, local, instant - 8 * 3600, QStringLiteral("Asia/Tokyo"));
        QCOMPARE(ShownZoneName(TimeChoice()), QStringLiteral("Europe/Berlin"));
        expect(second, local, instant - 8 * 3600, QStringLiteral("Asia/Tokyo"));
        QCOMPARE(RememberedTimeChoice().zone, QStringLiteral("Asia/Tokyo"));

        launcher.ChooseTime(TimeChoice{});
        expect(first, local, instant, QStringLiteral("Europe/Berlin"));
        QCOMPARE(asked.count(), 0);
        CloseAll(launcher);
    }

    // An unknown zone on the command line is refused before any window opens.
    void CommandLineRefusesAnUnknownZone() {
        QProcess gui;
        gui.start(QStringLiteral(VAULTSCAN_BIN_DIR "/vaultscan-gui"),
                  {QStringLiteral("--tz"), QStringLiteral("Mars/Olympus"),
                   QStringLiteral("missing.dtf")});
        QVERIFY(gui.waitForFinished(20000));
        QCOMPARE(gui.exitCode(), 2);
        QVERIFY(gui.readAllStandardError().contains("unknown time zone 'Mars/Olympus'"));
    }

    // `vaultscan-gui A.dtf B.dtf`: a window per file, and the program ends with the last.
    void CommandLineFilesOpenAWindowEach() {
        TemporarySettings settings;
        QTemporaryDir folder;
        const QStringList files = {WriteArchive(folder, QStringLiteral("x.dtf"), 51),
                                   WriteArchive(folder, QStringLiteral("y.dtf"), 52)};
        QStringList seen;
        QTimer::singleShot(0, [&] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (auto* viewer = qobject_cast<ArchiveViewer*>(window);
                    viewer && viewer->isVisible())
                    seen << viewer->Path();
            }
            for (QWidget* window : QApplication::topLevelWidgets())
                window->close();
        });
        QCOMPARE(RunViewers(files), 0);
        seen.sort();
        QCOMPARE(seen, files);
    }
};

QTEST_MAIN(ViewerOpeningTest)
#include "viewer_opening_test.moc"
