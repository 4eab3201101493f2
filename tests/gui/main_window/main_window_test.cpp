// The main window around the list: saving many archives into one folder under the command
// line's names, the folder remembered, the status lines, the Save buttons following the
// selection, a minimum size at which nothing overlaps, a default size with room for the data,
// and the size and column widths kept across runs.
#include <pty.h>
#include <unistd.h>

#include <future>
#include <memory>

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "gui/main_window/archive_list_ctrl.h"
#include "gui/main_window/archive_list_delegate.h"
#include "gui/main_window/port_box.h"
#include "gui/main_window/port_settings.h"
#include "gui/main_window/retrieval_dialog.h"
#include "gui_test_support.h"
#include "link/port_link.h"
#include "support/other_process_lock.h"

using namespace vs::gui;
using namespace vs::gui::test;

namespace {

constexpr const char* kLongDescription = "Site 5 deployment at the north weir 1998";  // 40

// Slots 0 to 3: deployments 21 to 24; slot 2 failed. The rest are empty.
void FillSlots(vs::ArchiveSlots& slots) {
    for (std::size_t k = 0; k < 4; ++k) {
        slots[k].image = LoadBuilt(Deployment(static_cast<std::uint16_t>(21 + k), "Lake"));
    }
    slots[2].image.reset();
    slots[2].result = vs::rc::kBlockChecksum;
    slots.currentArchive = 5;
}

// A port whose Open waits until the test lets it go, then fails: a run that holds the port.
class HeldPort : public vs::PortLink {
public:
    explicit HeldPort(std::shared_future<void> release) : release_(std::move(release)) {}
    vs::LinkStatus Open(std::uint16_t, std::uint32_t, std::uint32_t) override {
        release_.wait();
        return vs::kLinkFailed;
    }
    vs::LinkStatus Configure(const char*, std::uint32_t) override { return vs::kLinkFailed; }
    int Purge() override { return 0; }
    vs::LinkStatus Read(std::uint32_t& count, std::uint8_t*) override {
        count = 0;
        return vs::kLinkFailed;
    }
    std::uint32_t BytesAvailable() override { return 0; }
    vs::LinkStatus Write(std::uint32_t, const std::uint8_t*) override { return vs::kLinkFailed; }
    void SendBreak(std::uint32_t) override {}
    int ClearBreak() override { return 0; }

private:
    std::shared_future<void> release_;
};

QPushButton* ButtonOf(RetrievalDialog& dialog, const char* name) {
    return dialog.findChild<QPushButton*>(QString::fromLatin1(name));
}

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // One folder question, then every archive under "{serial}-{deployment}.dtf": a file that
    // holds the archive already is left alone, one with other content is kept and the archive
    // takes the next free name. The status line says what went where.
    void SaveAllStoresEveryArchiveWithoutReplacingAnything() {
        TemporarySettings settings;
        QTemporaryDir out;
        ScriptedPrompts prompts;
        RetrievalDialog dialog(PortChoice{}, &prompts);
        FillSlots(dialog.Slots());
        dialog.FillArchiveList();
        const vs::ArchiveSlots& slots = dialog.Slots();
        const QString first = out.filePath(QStringLiteral("41000123-21.dtf"));
        const QString second = out.filePath(QStringLiteral("41000123-22.dtf"));
        {
            QFile other(first);
            QVERIFY(other.open(QIODevice::WriteOnly));
            other.write("someone else's file");
            QFile same(second);
            QVERIFY(same.open(QIODevice::WriteOnly));
            same.write(ImageBytes(*slots[1].image));
        }

        prompts.folders = {out.path()};
        QTest::mouseClick(ButtonOf(dialog, "saveAll"), Qt::LeftButton);
        QCOMPARE(prompts.offeredNames.size(), 0);  // no save dialog per archive
        QVERIFY(prompts.fileErrors.isEmpty());
        QCOMPARE(FileBytes(first), QByteArray("someone else's file"));
        QCOMPARE(FileBytes(out.filePath(QStringLiteral("41000123-21-1.dtf"))),
                 ImageBytes(*slots[0].image));
        QCOMPARE(FileBytes(second), ImageBytes(*slots[1].image));
        QCOMPARE(FileBytes(out.filePath(QStringLiteral("41000123-24.dtf"))),
                 ImageBytes(*slots[3].image));
        QCOMPARE(QDir(out.path()).entryList(QDir::Files).size(), 4);
        QCOMPARE(dialog.SaveStatus(),
                 QStringLiteral("Saved 2 archives in %1: 41000123-21-1.dtf, 41000123-24.dtf; "
                                "41000123-22.dtf was already there. 41000123-21-1.dtf took a new "
                                "name: a different file already had that name. Not saved: row 3 "
                                "(Error: 17); rows 5, 6, 7 and 8 (not read).")
                     .arg(QDir(out.path()).absolutePath()));
        QCOMPARE(prompts.folderTitles,
                 QStringList({QStringLiteral("Save All Archives to Folder")}));
    }

    // Only the selected rows; the folder question opens where the last save went, in this
    // run and the next, and so does the first save dialog.
    void SaveSelectedToFolderAndTheRememberedFolder() {
        TemporarySettings settings;
        QTemporaryDir first;
        QTemporaryDir second;
        {
            ScriptedPrompts prompts;
            RetrievalDialog dialog(PortChoice{}, &prompts);
            FillSlots(dialog.Slots());
            dialog.FillArchiveList();
            dialog.List()->topLevelItem(3)->setSelected(true);
            prompts.folders = {first.path(), second.path()};
            QTest::mouseClick(ButtonOf(dialog, "saveSelected"), Qt::LeftButton);
            QCOMPARE(QDir(first.path()).entryList(QDir::Files),
                     QStringList{QStringLiteral("41000123-24.dtf")});
            QTest::mouseClick(ButtonOf(dialog, "saveSelected"), Qt::LeftButton);
            QCOMPARE(prompts.offeredFolders.size(), 2);
            QCOMPARE(prompts.offeredFolders[1], QDir(first.path()).absolutePath());
            QVERIFY(dialog.SaveStatus().startsWith(QStringLiteral("Saved 41000123-24.dtf in ")));
        }
        ScriptedPrompts prompts;
        RetrievalDialog dialog(PortChoice{}, &prompts);
        FillSlots(dialog.Slots());
        dialog.FillArchiveList();
        dialog.List()->topLevelItem(0)->setSelected(true);
        dialog.List()->topLevelItem(1)->setSelected(true);
        const QString elsewhere = first.filePath(QStringLiteral("one.dtf"));
        prompts.savePaths = {elsewhere, first.filePath(QStringLiteral("two.dtf"))};
        QTest::mouseClick(ButtonOf(dialog, "save"), Qt::LeftButton);
        QCOMPARE(prompts.offeredFolders,
                 QStringList({QDir(second.path()).absolutePath(), first.path()}));
        QCOMPARE(dialog.SaveStatus(),
                 QStringLiteral("Saved 2 archives in %1: one.dtf, two.dtf.").arg(first.path()));
    }

    // Save and Save Selected wait for a selected row; Save All for an archive to save.
    void SaveButtonsFollowTheSelection() {
        TemporarySettings settings;
        RetrievalDialog dialog(PortChoice{});
        QVERIFY(!ButtonOf(dialog, "save")->isEnabled());
        QVERIFY(!ButtonOf(dialog, "saveSelected")->isEnabled());
        QVERIFY(!ButtonOf(dialog, "saveAll")->isEnabled());
        FillSlots(dialog.Slots());
        dialog.FillArchiveList();
        QVERIFY(!ButtonOf(dialog, "save")->isEnabled());
        QVERIFY(ButtonOf(dialog, "saveAll")->isEnabled());
        dialog.List()->topLevelItem(2)->setSelected(true);
        QVERIFY(ButtonOf(dialog, "save")->isEnabled());
        QVERIFY(ButtonOf(dialog, "saveSelected")->isEnabled());
        dialog.List()->DeselectAll();
        QVERIFY(!ButtonOf(dialog, "save")->isEnabled());
    }

    // At its smallest the window still shows every control whole: none overlaps another, no
    // button is narrower than its caption, and the wrapped instructions get the height their
    // text needs.
    void NothingOverlapsAtTheMinimumSize() {
        TemporarySettings settings;
        RetrievalDialog dialog(PortChoice{});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.resize(dialog.minimumSize());
        QTRY_COMPARE(dialog.size(), dialog.minimumSize());
        QList<QWidget*> controls;
        for (QWidget* widget : dialog.findChildren<QWidget*>()) {
            const bool control = qobject_cast<QLabel*>(widget) != nullptr ||
                                 qobject_cast<QPushButton*>(widget) != nullptr ||
                                 widget == dialog.Ports() || widget == dialog.List();
            if (control && widget->isVisible()) {
                controls << widget;
            }
        }
        QVERIFY(controls.size() >= 12);
        for (QWidget* widget : controls) {
            const QRect place(widget->mapTo(&dialog, QPoint(0, 0)), widget->size());
            QVERIFY2(dialog.rect().contains(place), qPrintable(widget->objectName()));
            if (auto* button = qobject_cast<QPushButton*>(widget)) {
                QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->text()));
            }
            auto* label = qobject_cast<QLabel*>(widget);
            if (label != nullptr && label->wordWrap()) {
                QVERIFY2(label->height() >= label->heightForWidth(label->width()),
                         qPrintable(label->text()));
            }
            for (QWidget* other : controls) {
                const QRect elsewhere(other->mapTo(&dialog, QPoint(0, 0)), other->size());
                if (other != widget && !widget->isAncestorOf(other) &&
                    !other->isAncestorOf(widget)) {
                    QVERIFY2(!place.intersects(elsewhere),
                             qPrintable(widget->objectName() + u' ' + other->objectName()));
                }
            }
        }
    }

    // At the size it opens with, the five columns and a 40-character description fit, the
    // description column reaching the list's edge, with no scroll bar across.
    void TheDefaultSizeHasRoomForTheData() {
        TemporarySettings settings;
        RetrievalDialog dialog(PortChoice{});
        for (std::size_t k = 0; k < vs::kArchiveSlotCount; ++k) {
            dialog.Slots()[k].image =
                LoadBuilt(Deployment(static_cast<std::uint16_t>(k + 1), kLongDescription));
        }
        dialog.FillArchiveList();
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        ArchiveListCtrl* list = dialog.List();
        QHeaderView* header = list->header();
        QCOMPARE(header->sectionViewportPosition(4) + header->sectionSize(4),
                 list->viewport()->width());
        QVERIFY(!list->horizontalScrollBar()->isVisible());
        const QFontMetrics metrics(list->font());
        const QString text = list->topLevelItem(0)->text(4);
        QCOMPARE(text, QString::fromLatin1(kLongDescription));
        QCOMPARE(FitCellText(text, header->sectionSize(4) - kFitMargin,
                             [&](const QString& t) { return metrics.horizontalAdvance(t); }),
                 text);
    }

    // The size and the column widths the user leaves the window with are those it comes
    // back with.
    void SizeAndColumnWidthsAreRemembered() {
        TemporarySettings settings;
        QSize left;
        int startWidth = 0;
        {
            RetrievalDialog dialog(PortChoice{});
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            left = dialog.size() + QSize(60, 40);
            dialog.resize(left);
            QTRY_COMPARE(dialog.size(), left);
            startWidth = dialog.List()->header()->sectionSize(1) + 25;
            dialog.List()->header()->resizeSection(1, startWidth);
            QTest::mouseClick(ButtonOf(dialog, "exit"), Qt::LeftButton);
        }
        RetrievalDialog again(PortChoice{});
        QCOMPARE(again.size(), left);
        QCOMPARE(again.List()->header()->sectionSize(1), startWidth);
    }

    // Enter in the box, after a typed path, runs the default command on that path.
    void EnterAfterATypedPathGetsTheArchives() {
        TemporarySettings settings;
        ScriptedPrompts prompts;
        RetrievalDialog dialog(PortChoice{}, &prompts);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QSignalSpy finished(&dialog, &RetrievalDialog::RunFinished);
        QLineEdit* edit = dialog.Ports()->lineEdit();
        edit->setFocus();
        edit->clear();
        QTest::keyClicks(edit, QStringLiteral("/dev/vaultscan-test-missing"));
        // While typing, the end of the path is what the narrow box shows.
        QCOMPARE(edit->cursorPosition(), edit->text().size());
        edit->repaint();  // the line scrolls as it is drawn
        QVERIFY(
            edit->rect().contains(edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center()));
        QTest::keyClick(edit, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
        QCOMPARE(prompts.retryReasons.size(), 1);
        QVERIFY2(prompts.retryReasons[0].contains(QStringLiteral("/dev/vaultscan-test-missing")),
                 qPrintable(prompts.retryReasons[0]));
    }

    // While a run holds the port nothing tries it: the line keeps what it said before.
    void NoTrialOpenDuringARun() {
        TemporarySettings settings;
        ScriptedPrompts prompts;
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        RetrievalDialog dialog(PortChoice{}, &prompts, vs::PortFactory([released] {
                                   return std::make_unique<HeldPort>(released);
                               }));
        int controller = -1;
        int terminal = -1;
        char name[256] = {};
        QVERIFY(::openpty(&controller, &terminal, name, nullptr, nullptr) == 0);
        // The port is reached through a link of the test's own: other tests may take the
        // pseudo-terminal's number as soon as it is closed, but nothing brings the link back.
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString device = folder.filePath(QStringLiteral("port"));
        QVERIFY(::symlink(name, QFile::encodeName(device).constData()) == 0);
        QLineEdit* edit = dialog.Ports()->lineEdit();
        edit->clear();
        QTest::keyClicks(edit, device);
        dialog.UpdatePortStatus();
        QCOMPARE(dialog.PortStatus(), QStringLiteral("ready"));

        QSignalSpy finished(&dialog, &RetrievalDialog::RunFinished);
        dialog.OnGetArchives();
        QVERIFY(dialog.Running());
        QVERIFY(QFile::remove(device));  // a trial open now would find no device
        ::close(terminal);
        ::close(controller);
        dialog.UpdatePortStatus();
        QTest::qWait(2 * 250);
        QCOMPARE(dialog.PortStatus(), QStringLiteral("ready"));
        release.set_value();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
        QTRY_VERIFY(dialog.PortStatus() != QStringLiteral("ready"));
    }

    // The line beside the box follows the choice: a typed path that names nothing, then a
    // device that can be opened.
    void PortStatusFollowsTheChoice() {
        TemporarySettings settings;
        RetrievalDialog dialog(PortChoice{});
        dialog.show();
        QLineEdit* edit = dialog.Ports()->lineEdit();
        edit->clear();
        QTest::keyClicks(edit, QStringLiteral("/dev/vaultscan-test-missing"));
        QTRY_COMPARE(dialog.PortStatus(),
                     QStringLiteral("not connected — is the adapter plugged in?"));
        int controller = -1;
        int terminal = -1;
        char name[256] = {};
        QVERIFY(::openpty(&controller, &terminal, name, nullptr, nullptr) == 0);
        edit->clear();
        QTest::keyClicks(edit, QString::fromLatin1(name));
        QTRY_COMPARE(dialog.PortStatus(), QStringLiteral("ready"));
        ::close(terminal);
        ::close(controller);
    }

    // The line speaks from the first start, and follows the device between runs without
    // opening it: a node that goes is not connected, a port another program locks is in
    // use, and both show before anyone tries a run.
    void PortStatusWatchesTheDevice() {
        TemporarySettings settings;
        int controller = -1;
        int terminal = -1;
        char name[256] = {};
        QVERIFY(::openpty(&controller, &terminal, name, nullptr, nullptr) == 0);
        QTemporaryDir folder;
        const QString device = folder.filePath(QStringLiteral("port"));
        QVERIFY(::symlink(name, QFile::encodeName(device).constData()) == 0);
        vs::PortFactory ports;
        ports.Directory().SetDevice(1, QFile::encodeName(device).toStdString());
        RetrievalDialog dialog(PortChoice{0, {}}, nullptr, ports);
        dialog.show();
        QTRY_COMPARE(dialog.PortStatus(), QStringLiteral("ready"));

        {
            const vs::test::OtherProcessLock other(name);
            QVERIFY(other.Holds());
            QTRY_COMPARE_WITH_TIMEOUT(dialog.PortStatus(),
                                      QStringLiteral("in use by another program"), 4000);
        }
        QTRY_COMPARE_WITH_TIMEOUT(dialog.PortStatus(), QStringLiteral("ready"), 4000);

        QVERIFY(QFile::remove(device));
        QTRY_COMPARE_WITH_TIMEOUT(dialog.PortStatus(),
                                  QStringLiteral("not connected — is the adapter plugged in?"),
                                  4000);
        ::close(terminal);
        ::close(controller);
    }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
