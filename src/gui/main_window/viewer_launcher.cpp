/*
 * Opens viewer windows from files on disk or from images in memory and tracks the ones still
 * alive. Each new viewer passes through Show, which hands it the shared open actions, listens for
 * its time requests and adds it to viewers_; Viewers then lets later calls find it by path or by
 * content. The recent files and the time choice live in the settings, not in members, and are read
 * again on use. AttachTo ties the launcher to the main window: until it has run, dialog_ is null
 * and the row, key and drop handling does nothing.
 */
#include "gui/main_window/viewer_launcher.h"

#include <algorithm>
#include <memory>

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

#include "archive/archive_file.h"
#include "core/time_zone.h"
#include "gui/main_window/archive_list_ctrl.h"
#include "gui/main_window/port_settings.h"
#include "gui/main_window/retrieval_dialog.h"
#include "gui/viewer/archive_viewer.h"
#include "gui/widgets/window_settings.h"

namespace vs::gui {

namespace {

// Ten entries are as many as the single digits 1 to 9 and 0 can number in the recent menu.
constexpr int kRecentFiles = 10;
const char* const kRecentKey = "Viewer/RecentFiles";
const char* const kZoneKey = "Viewer/TimeZone";
const char* const kUtcKey = "Viewer/TimesInUtc";

// The default for chooser_. A cancelled dialog gives an empty list, which OpenFiles takes as
// nothing to do.
QStringList ChooseArchives(QWidget* owner, const QString& folder) {
    return QFileDialog::getOpenFileNames(owner, QStringLiteral("Open Archives"), folder,
                                         QStringLiteral("Archives (*.dtf);;All files (*)"));
}

void ShowError(QWidget* owner, const QString& text) {
    QMessageBox::warning(owner, QStringLiteral("Vaultscan"), text);
}

// Keeps the order of the URLs and leaves out those that name no local file, such as a web link. An
// empty result tells eventFilter that the drag is not one to accept.
QStringList LocalFiles(const QMimeData* data) {
    QStringList files;
    if (data == nullptr)
        return files;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            files << url.toLocalFile();
    }
    return files;
}

}  // namespace

// recent_ gets no parent because a QMenu can only belong to a QWidget, and the launcher is a plain
// QObject; the destructor deletes it instead.
ViewerLauncher::ViewerLauncher(QWidget* owner)
    : QObject(owner),
      owner_(owner),
      open_(new QAction(QStringLiteral("&Open..."), this)),
      recent_(new QMenu(QStringLiteral("Open &Recent"))),
      chooser_(ChooseArchives),
      report_(ShowError) {
    open_->setShortcut(QKeySequence::Open);
    connect(open_, &QAction::triggered, this, &ViewerLauncher::OpenChosen);
    connect(recent_, &QMenu::aboutToShow, this, &ViewerLauncher::FillRecentMenu);
    // Filled here as well as on aboutToShow, because filling also enables or disables the menu: a
    // disabled submenu cannot be opened, so aboutToShow alone would come too late.
    FillRecentMenu();
}

ViewerLauncher::~ViewerLauncher() {
    delete recent_;
}

// A QPointer turns null when its viewer is destroyed, but the entry stays in viewers_. Loops over
// the viewers therefore go through this list, which leaves the dead ones out.
QList<ArchiveViewer*> ViewerLauncher::Viewers() const {
    QList<ArchiveViewer*> open;
    for (const QPointer<ArchiveViewer>& viewer : viewers_) {
        if (viewer)
            open << viewer.data();
    }
    return open;
}

ArchiveViewer* ViewerLauncher::Show(ArchiveViewer* viewer) {
    viewer->AddOpenActions(open_, recent_);
    connect(viewer, &ArchiveViewer::TimeChoiceRequested, this, &ViewerLauncher::ChooseTime);
    viewers_ << viewer;
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
    return viewer;
}

// The absolute path is the key for both the open viewers and the recent list, so "a.dtf" opened
// from /data finds the viewer that shows /data/a.dtf. That viewer is raised without reading the
// file again.
ArchiveViewer* ViewerLauncher::OpenFile(const QString& path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    for (ArchiveViewer* viewer : Viewers()) {
        if (viewer->Path() == absolute) {
            viewer->raise();
            viewer->activateWindow();
            Remember(absolute);
            return viewer;
        }
    }
    ArchiveFile file = ReadArchiveFile(QFile::encodeName(absolute).toStdString());
    if (file.error != ArchiveFileError::kNone) {
        // Only a file that could not be read leaves the recent list. One that was read but refused
        // for another reason keeps its entry if it had one.
        if (file.error == ArchiveFileError::kUnreadable)
            Forget(absolute);
        report_(owner_, QString::fromLocal8Bit(file.message.c_str()));
        return nullptr;
    }
    Remember(absolute);
    return Show(new ArchiveViewer(std::move(file.image), absolute, owner_));
}

int ViewerLauncher::OpenFiles(const QStringList& paths) {
    int opened = 0;
    for (const QString& path : paths) {
        if (OpenFile(path) != nullptr)
            ++opened;
    }
    return opened;
}

// The viewer owns a copy, loaded from the used bytes of the image, so it does not depend on the
// caller's image afterwards. A nonzero result from LoadImage counts as failure. Unlike OpenFile,
// this neither looks for a viewer already open nor touches the recent list: opening the same row
// twice gives two windows.
ArchiveViewer* ViewerLauncher::OpenImage(const LoggerImage& image, const QString& path) {
    auto copy = std::make_unique<LoggerImage>();
    if (image.Data() == nullptr || copy->LoadImage(image.Data(), image.UsedLength()) != 0) {
        report_(owner_, QStringLiteral("This archive cannot be shown."));
        return nullptr;
    }
    return Show(new ArchiveViewer(std::move(copy), path, owner_));
}

// Viewers made from memory have no key but their content, so they are matched byte for byte.
// Several windows of the same archive all take the name; a viewer that already has a path keeps
// it.
void ViewerLauncher::ArchiveSaved(const LoggerImage& image, const QString& path) {
    for (ArchiveViewer* viewer : Viewers()) {
        const LoggerImage& shown = viewer->Image();
        // The lengths must be compared before the bytes: std::equal gets only the end of the shown
        // data and would read past a shorter image.
        if (viewer->Path().isEmpty() && shown.UsedLength() == image.UsedLength() &&
            std::equal(shown.Data(), shown.Data() + shown.UsedLength(), image.Data())) {
            viewer->ShowSavedAs(path);
        }
    }
}

void ViewerLauncher::ChooseTime(const TimeChoice& choice) {
    if (dialog_ != nullptr && dialog_->Running()) {
        // The request may come from a viewer, so the message belongs to the window in use; owner_
        // serves when no window of the application is active.
        QWidget* active = QApplication::activeWindow();
        report_(active != nullptr ? active : owner_,
                QStringLiteral("The time zone can be changed once the archives have been read."));
        return;
    }
    // Applied before the viewers reread, so that they convert their times with the new choice.
    ApplyTimeChoice(choice);
    RememberTimeChoice(choice);
    for (ArchiveViewer* viewer : Viewers())
        viewer->Reread();
}

// An unknown zone becomes the empty string, while the UTC flag is kept as stored, or false when
// nothing is stored.
TimeChoice RememberedTimeChoice() {
    const auto settings = OpenSettings();
    TimeChoice choice;
    choice.zone = settings->value(QString::fromLatin1(kZoneKey)).toString();
    if (!IsKnownTimeZone(choice.zone.toStdString()))
        choice.zone.clear();
    choice.utc = settings->value(QString::fromLatin1(kUtcKey), false).toBool();
    return choice;
}

void RememberTimeChoice(const TimeChoice& choice) {
    const auto settings = OpenSettings();
    settings->setValue(QString::fromLatin1(kZoneKey), choice.zone);
    settings->setValue(QString::fromLatin1(kUtcKey), choice.utc);
}

void ViewerLauncher::OpenChosen() {
    QWidget* active = QApplication::activeWindow();
    OpenFiles(chooser_(active != nullptr ? active : owner_, OpenFolder()));
}

QString ViewerLauncher::OpenFolder() const {
    // The folder of the file opened last, while it is there; else the one saved to last.
    const QStringList recent = RecentFiles();
    if (!recent.isEmpty()) {
        // Only the newest entry is tried: /data/a.dtf gives /data, and if that folder is gone the
        // older entries are passed over for the save folder.
        const QString folder = QFileInfo(recent.first()).absolutePath();
        if (QFileInfo(folder).isDir()) {
            return folder;
        }
    }
    return LoadSaveFolder(*OpenSettings());
}

QStringList ViewerLauncher::RecentFiles() const {
    return OpenSettings()->value(QString::fromLatin1(kRecentKey)).toStringList();
}

// Removing the path before putting it in front keeps it in the list once. With ten files stored,
// an eleventh pushes out the oldest, while reopening a listed one only moves it to the top.
void ViewerLauncher::Remember(const QString& path) {
    QStringList files = RecentFiles();
    files.removeAll(path);
    files.prepend(path);
    while (files.size() > kRecentFiles)
        files.removeLast();
    OpenSettings()->setValue(QString::fromLatin1(kRecentKey), files);
    FillRecentMenu();
}

void ViewerLauncher::Forget(const QString& path) {
    QStringList files = RecentFiles();
    if (files.removeAll(path) > 0) {
        OpenSettings()->setValue(QString::fromLatin1(kRecentKey), files);
        FillRecentMenu();
    }
}

// Rebuilds the menu from the settings, newest first. The digit after "&" is the entry's access
// key: the first gets 1, the ninth 9 and the tenth 0, from (9 + 1) % 10. An "&" within a path is
// doubled, or the menu would take it for another access key.
void ViewerLauncher::FillRecentMenu() {
    recent_->clear();
    const QStringList files = RecentFiles();
    for (int k = 0; k < files.size(); ++k) {
        const QString& path = files[k];
        const QString text = QStringLiteral("&%1 %2")
                                 .arg((k + 1) % 10)
                                 .arg(QDir::toNativeSeparators(path).replace(QLatin1Char('&'),
                                                                             QStringLiteral("&&")));
        // The lambda holds its own copy of the path, since the list it came from ends with this
        // method.
        recent_->addAction(text, this, [this, path] { OpenFile(path); });
    }
    recent_->setEnabled(!files.isEmpty());
}

// The row number is also the slot number. The running check comes before the slots are touched, as
// the worker may be filling them; the range check also catches the -1 that indexOfTopLevelItem
// gives for an item not at the top level.
void ViewerLauncher::OpenRow(int row) {
    if (dialog_ == nullptr || dialog_->Running() || row < 0 ||
        row >= static_cast<int>(kArchiveSlotCount))
        return;
    const auto k = static_cast<std::size_t>(row);
    const ArchiveSlot& slot = dialog_->Slots()[k];
    // A row without a readable archive is passed over silently. An archive not saved yet gets an
    // empty path, by which ArchiveSaved later recognises its viewer.
    if (slot.Readable())
        OpenImage(*slot.image, dialog_->SavedPathOf(k).value_or(QString()));
}

void ViewerLauncher::AttachTo(RetrievalDialog& dialog, QBoxLayout* buttonRow) {
    dialog_ = &dialog;
    auto* button = new QPushButton(QStringLiteral("&Open..."), &dialog);
    button_ = button;
    button->setObjectName(QStringLiteral("open"));
    button->setToolTip(QStringLiteral("View a saved archive (Ctrl+O)"));
    connect(button, &QPushButton::clicked, this, &ViewerLauncher::OpenChosen);
    // After the row's buttons on the left, a little apart from them: the first stretch.
    int at = buttonRow->count();
    for (int k = 0; k < buttonRow->count(); ++k) {
        if (buttonRow->itemAt(k)->spacerItem() != nullptr) {
            at = k;
            break;
        }
    }
    // With two buttons, a stretch and "Exit", at is 2: the gap goes in at 2, the new button at 3,
    // and the stretch moves to 4. The button at 1 then comes just before "Open..." in the tab
    // order. A row without any spacer has both added at its end.
    buttonRow->insertSpacing(at, 2 * button->fontMetrics().averageCharWidth());
    buttonRow->insertWidget(at + 1, button);
    if (at > 0 && buttonRow->itemAt(at - 1)->widget() != nullptr)
        QWidget::setTabOrder(buttonRow->itemAt(at - 1)->widget(), button);

    // Carrying the action also makes its Ctrl+O shortcut work in this window.
    dialog.addAction(open_);
    auto* recent = new QAction(recent_->title(), this);
    recent->setMenu(recent_);
    dialog.addAction(recent);

    ArchiveListCtrl* list = dialog.List();
    connect(list, &QTreeWidget::itemDoubleClicked, this,
            [this, list](QTreeWidgetItem* item) { OpenRow(list->indexOfTopLevelItem(item)); });
    list->installEventFilter(this);
    dialog.setAcceptDrops(true);
    dialog.installEventFilter(this);
}

// Watches the list for keys and the dialog for drags, as installed by AttachTo. Returning true
// ends the event here; what is not handled goes on to its usual receiver.
bool ViewerLauncher::eventFilter(QObject* watched, QEvent* event) {
    if (dialog_ != nullptr && watched == dialog_->List() && event->type() == QEvent::KeyPress) {
        // Enter on a row opens it; the dialog would otherwise start "Get Archives" with it.
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        QTreeWidgetItem* current = dialog_->List()->currentItem();
        if (enter && key->modifiers() == Qt::NoModifier && current != nullptr) {
            OpenRow(dialog_->List()->indexOfTopLevelItem(current));
            // Consumed even when OpenRow opened nothing, so that Enter on an empty row does not
            // start a run either.
            return true;
        }
    }
    if (watched == dialog_ && event->type() == QEvent::DragEnter) {
        auto* drag = static_cast<QDragEnterEvent*>(event);
        // Refused during a run. Qt delivers a drop only where the drag was accepted, so this test
        // decides for the drop too.
        if (!LocalFiles(drag->mimeData()).isEmpty() && !dialog_->Running()) {
            drag->acceptProposedAction();
            return true;
        }
    }
    if (watched == dialog_ && event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        const QStringList files = LocalFiles(drop->mimeData());
        if (!files.isEmpty()) {
            drop->acceptProposedAction();
            OpenFiles(files);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// The launcher is a local that lives until the event loop ends, so the viewers' actions keep
// working. If nothing opened, the loop is never entered, as there would be no window whose closing
// could end it.
int RunViewers(const QStringList& files) {
    ViewerLauncher launcher;
    if (launcher.OpenFiles(files) == 0)
        return 1;
    QApplication::setQuitOnLastWindowClosed(true);
    return QApplication::exec();
}

}  // namespace vs::gui
