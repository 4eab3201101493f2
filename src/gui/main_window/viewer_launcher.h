// The ways into the archive viewer: "Open..." (Ctrl+O) and the recent files, as a button and
// on the main window's context menu; double-click or Enter on a row of the archive list,
// which shows the archive as it was read, before it is saved; .dtf files dropped on the main
// window; and `vaultscan-gui FILE.dtf...`, one viewer per file without the main window.
#pragma once

#include <functional>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include "gui/viewer/time_choice.h"
#include "image/logger_image.h"

class QAction;
class QBoxLayout;
class QMenu;
class QPushButton;
class QWidget;

namespace vs::gui {

class ArchiveViewer;
class RetrievalDialog;

class ViewerLauncher : public QObject {
    Q_OBJECT
public:
    // The files chosen in a dialog that starts in `folder`.
    using FileChooser = std::function<QStringList(QWidget* owner, const QString& folder)>;
    using ErrorReport = std::function<void(QWidget* owner, const QString& text)>;

    // Viewers become windows of `owner` (none: windows of their own).
    explicit ViewerLauncher(QWidget* owner = nullptr);
    ~ViewerLauncher() override;

    // Replace the file dialog and the message box (tests).
    void SetFileChooser(FileChooser chooser) { chooser_ = std::move(chooser); }
    void SetErrorReport(ErrorReport report) { report_ = std::move(report); }

    // A viewer of the file, or the one already showing it; none (and a message) when the file
    // cannot be read or is not an archive.
    ArchiveViewer* OpenFile(const QString& path);
    // The number of viewers that opened.
    int OpenFiles(const QStringList& paths);
    // The time choice a viewer asks for: applied to the process and every open viewer, and
    // remembered; refused (with a message) while the main window reads the logger, whose
    // worker converts times meanwhile.
    void ChooseTime(const TimeChoice& choice);

    // A viewer of a copy of the image; `path` is where it is saved (empty: nowhere yet).
    ArchiveViewer* OpenImage(const LoggerImage& image, const QString& path = {});
    // The archive has been saved as `path`: viewers that show it without a file name it.
    void ArchiveSaved(const LoggerImage& image, const QString& path);
    // "Open...": the file dialog, then every chosen file.
    void OpenChosen();

    QAction* OpenAction() const { return open_; }
    // "Open..." among the main window's buttons, once attached.
    QPushButton* OpenButton() const { return button_; }
    QMenu* RecentMenu() const { return recent_; }
    QStringList RecentFiles() const;
    // Where "Open..." starts: the folder of the file opened last, else the folder saved to
    // last.
    QString OpenFolder() const;
    QList<ArchiveViewer*> Viewers() const;

    // Puts "Open..." after the left-hand buttons of `buttonRow`, the open entries on the window's
    // context menu, and opens the rows of its list and the files dropped on it.
    void AttachTo(RetrievalDialog& dialog, QBoxLayout* buttonRow);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ArchiveViewer* Show(ArchiveViewer* viewer);
    void OpenRow(int row);
    void Remember(const QString& path);
    void Forget(const QString& path);
    void FillRecentMenu();

    QWidget* owner_;
    RetrievalDialog* dialog_ = nullptr;
    QAction* open_;
    QPushButton* button_ = nullptr;
    QMenu* recent_;
    FileChooser chooser_;
    ErrorReport report_;
    QList<QPointer<ArchiveViewer>> viewers_;
};

// The time choice of the last session (a zone no longer known reads as this computer's), and
// storing one.
TimeChoice RememberedTimeChoice();
void RememberTimeChoice(const TimeChoice& choice);

// `vaultscan-gui FILE...`: a viewer for each file; returns when the last one closes. 1 when
// none of the files could be opened.
int RunViewers(const QStringList& files);

}  // namespace vs::gui
