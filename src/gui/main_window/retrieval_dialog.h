// The main window: the port box with a line saying whether the port can be opened, "Get
// Archives", the archive list with the two summary lines above it, "Save", "Save Selected to
// Folder...", "Save All..." with a line saying what was saved, and "Exit". It owns the eight
// archive slots. A retrieval runs on a worker thread; until it ends the window keeps painting
// but takes no input, and the slots belong to the worker. The window's size, the list's
// column widths and the folder saved to last are remembered with the port. Every save is
// recorded in the archive library (archive_recording.h), by default in the user's data
// folder; "Archive Library..." on the context menu chooses another file.
#pragma once

#include <atomic>
#include <memory>
#include <thread>

#include <QDialog>
#include <QPointer>

#include "core/result_code.h"
#include "gui/main_window/port_settings.h"
#include "link/port_factory.h"
#include "workflow/archive_slots.h"

class QAction;
class QLabel;
class QPushButton;
class QTimer;

namespace vs {
class ArchiveLibrary;
}

namespace vs::gui {

class ArchiveListCtrl;
class ElidedLabel;
class ModalPrompts;
class PortBox;
class ProgressDialog;
class QueuedProgress;
class ViewerLauncher;

// The tooltip of a list row: the meaning of a failed archive's code (or what went wrong, in
// words), or the note of an archive whose bytes were not all checked; empty for other rows.
QString RowToolTip(const ArchiveSlot& slot);

class RetrievalDialog : public QDialog {
    Q_OBJECT
public:
    // `prompts` (kept by the caller) replaces the real save dialog and message boxes; `ports`
    // replaces the real serial ports.
    explicit RetrievalDialog(const PortChoice& port, ModalPrompts* prompts = nullptr,
                             PortFactory ports = {}, QWidget* parent = nullptr);
    ~RetrievalDialog() override;

    // "Get Archives": clears the selection, reads the port box and starts a run; the list is
    // filled, or the retry question asked, when the run ends.
    void OnGetArchives();
    // "Save": every selected row holding an archive, in row order, to a file of its own, each
    // through a save dialog that opens in the folder saved to last.
    void OnSave();
    // "Save All..." and "Save Selected to Folder...": one folder question, then every (or
    // every selected) row holding an archive under the command line's file names, never
    // replacing a file that holds something else.
    void OnSaveAll();
    void OnSaveSelectedToFolder();
    // "Exit", Esc and the close box: stores the port and closes the window. Ignored while a
    // run is going on.
    void OnCancel();
    // "Cancel" in the progress window, and Esc during a run: the run ends the logger's
    // session properly and stops; the list then shows what it had read.
    void OnCancelRun();
    void ShowAbout();

    bool Running() const { return worker_.joinable(); }
    // The slots; only between runs.
    ArchiveSlots& Slots() { return slots_; }
    // The list and the summary lines from the slots.
    void FillArchiveList();

    ArchiveListCtrl* List() const { return list_; }
    PortBox* Ports() const { return portBox_; }
    ProgressDialog* Progress() const { return progress_.get(); }
    ViewerLauncher* Viewers() const { return viewers_; }
    // Tries the chosen port now and shows the outcome beside the box (not during a run).
    void UpdatePortStatus();
    QString PortStatus() const;
    QString SaveStatus() const;
    // The archive library's file the saves are recorded in; empty for the default place.
    QString LibraryPath() const { return libraryPath_; }
    // "Archive Library...": asks for the library's file and keeps it in the settings.
    void ChooseLibrary();

Q_SIGNALS:
    // A run has ended and its outcome been shown (the list filled, or the question answered).
    void RunFinished(vs::ResultCode code);

protected:
    void reject() override;

private:
    void BuildControls();
    void OnRunFinished(ResultCode code);
    void SetBusy(bool busy);
    QString ReasonFor(ResultCode code) const;
    // Sizes that follow from the font: the smallest size at which no text is cut or
    // overlaps, the column widths and the size to open at.
    void ApplySizes();
    void StoreLayout();
    void UpdateSaveButtons();
    void SaveToFolder(bool selectedOnly);
    // The library the saves are recorded in, opened at the first save; null, with `problem`,
    // when it cannot be opened (the next save tries again).
    ArchiveLibrary* Library(std::string& problem);

    ArchiveSlots slots_;
    PortFactory ports_;
    std::unique_ptr<ModalPrompts> ownPrompts_;
    ModalPrompts* prompts_;
    PortChoice initialPort_;

    QWidget* controls_ = nullptr;
    PortBox* portBox_ = nullptr;
    ArchiveListCtrl* list_ = nullptr;
    QLabel* loggerLine_ = nullptr;
    QLabel* serialLine_ = nullptr;
    QPushButton* getArchives_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* saveSelected_ = nullptr;
    QPushButton* saveAll_ = nullptr;
    ElidedLabel* portStatus_ = nullptr;
    ElidedLabel* saveStatus_ = nullptr;
    QTimer* statusCheck_ = nullptr;  // a port check once the choice has settled
    QString saveFolder_;
    QString libraryPath_;
    std::unique_ptr<ArchiveLibrary> library_;
    QAction* about_ = nullptr;
    QPointer<QWidget> focusBeforeRun_;
    ViewerLauncher* viewers_ = nullptr;

    // One run: its progress window, the reports queued to it, the worker thread and why its
    // port did not open, when it did not.
    std::unique_ptr<ProgressDialog> progress_;
    std::unique_ptr<QueuedProgress> reports_;
    std::thread worker_;
    PortOpenError runOpenError_;
    std::atomic<bool> stopRequested_{false};
};

}  // namespace vs::gui
