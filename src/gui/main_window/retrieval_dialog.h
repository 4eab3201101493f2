// The main window: the port box with a line saying whether the port can be opened, "Get
// Archives" and "Read Failed Again", the archive list with the two summary lines above it,
// "Save", "Save Selected to Folder...", "Save All..." with a line saying what was saved, and
// "Exit". It owns the eight archive slots. A retrieval runs on a worker thread; until it ends
// the window keeps painting but takes no input. A run reads into slots of its own, which take
// the place of the window's only once the run has found a logger: a run that finds none
// leaves the list as it was. Archives that are saved nowhere are never let go without a
// question (a new run, Exit, Esc, the close box, the end of the desktop session). The port,
// the window's size, the list's column widths and the folder saved to last are stored as soon
// as they change. Every save is recorded in the archive library (archive_recording.h), by
// default in the user's data folder; "Archive Library..." on the context menu chooses another
// file.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <QDialog>
#include <QPointer>

#include "archive/saved_archives.h"
#include "core/result_code.h"
#include "gui/main_window/port_settings.h"
#include "link/port_factory.h"
#include "link/port_presence.h"
#include "workflow/archive_slots.h"
#include "workflow/retrieval_run.h"

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;
class QTreeWidgetItem;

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
struct RowFacts;

class RetrievalDialog : public QDialog {
    Q_OBJECT
public:
    // `prompts` (kept by the caller) replaces the real save dialog and message boxes; `ports`
    // replaces the real serial ports.
    explicit RetrievalDialog(const PortChoice& port, ModalPrompts* prompts = nullptr,
                             PortFactory ports = {}, QWidget* parent = nullptr);
    ~RetrievalDialog() override;

    // "Get Archives": asks first when the list holds archives saved nowhere, then clears the
    // selection and the save status, reads the port box and starts a run; the list is filled,
    // or the retry question asked, when the run ends.
    void OnGetArchives();
    // "Read Failed Again": the rows that failed or were not read, each read again in a
    // session of its own as `get --retries` does; "Read Again" on a row's menu: that row.
    // The other rows stay as they are. Needs a run that asked the logger for its current
    // archive.
    void OnReadFailedAgain();
    void ReadRowsAgain(const std::vector<std::size_t>& rows);
    // The rows Read Failed Again would read.
    std::vector<std::size_t> RowsToReadAgain() const;
    // "Save": every selected row holding an archive, in row order, to a file of its own, each
    // through a save dialog that opens in the folder saved to last.
    void OnSave();
    // "Save All..." and "Save Selected to Folder...": one folder question, then every (or
    // every selected) row holding an archive under the command line's file names, never
    // replacing a file that holds something else.
    void OnSaveAll();
    void OnSaveSelectedToFolder();
    // "Exit", Esc and the close box: asks first when archives are saved nowhere, stores the
    // settings and closes the window. Ignored while a run is going on.
    void OnCancel();
    // The question before archives saved nowhere would go: "N archives read from logger
    // SERIAL have not been saved. Save them, discard them, or cancel?". True when they may
    // go: there were none, the user chose to discard them, or Save All saved every one.
    bool MayLetArchivesGo();
    // The end of the desktop session: the settings are stored, and the question asked when
    // `mayAsk` (the desktop lets the window ask).
    bool MayEndSession(bool mayAsk);
    // The archives in the slots that no file is known to hold.
    int UnsavedCount() const;
    // Where row `row`'s archive is known to be kept.
    std::optional<QString> SavedPathOf(std::size_t row) const;
    // Where the window learns and records which archives are kept; its own record of what
    // it saved until one is set. Not owned; must outlive the window.
    void SetSavedArchives(SavedArchives* saved);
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
    // The context menu of row `row` (none: of the list), as right-click, the menu key and
    // Shift+F10 show it.
    std::unique_ptr<QMenu> ListMenu(int row);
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
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildControls();
    // Starts the worker on `job`, which reads into `incoming_` (a new run) or, when `retry`,
    // into the slots' rows that hold no archive.
    void StartRun(bool retry, std::function<ResultCode(RetrievalRun&)> job);
    void OnRunFinished(ResultCode code, bool identified);
    void ShowListMenu(int row, const QPoint& globalPos);
    // Every row's saved mark and tooltip, after a save.
    void RefreshRowMarks();
    RowFacts FactsOf(std::size_t row) const;
    void RecordSaved(std::size_t row, const QString& path);
    void StorePort();
    void WatchPort();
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
    // What the last run that filled the list ended with: the reason of its rows not read.
    ResultCode filledBy_ = rc::kOk;
    PortOpenError filledOpenError_;
    SavedInThisSession ownRecord_;
    SavedArchives* saved_ = &ownRecord_;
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
    QPushButton* readFailedAgain_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* saveSelected_ = nullptr;
    QPushButton* saveAll_ = nullptr;
    ElidedLabel* portStatus_ = nullptr;
    ElidedLabel* saveStatus_ = nullptr;
    QTimer* statusCheck_ = nullptr;  // a port check once the choice has settled
    QTimer* portWatch_ = nullptr;    // looks at the chosen device now and then
    QTimer* layoutStore_ = nullptr;  // the size and widths once the user has let go
    PortChoice storedPort_;
    std::string watchedDevice_;  // the device the port line speaks of
    PortPresence watchedPresence_ = PortPresence::kPresent;
    QSize appliedSize_;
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
    ArchiveSlots incoming_;  // a new run's archives, until it has found a logger
    std::thread worker_;
    PortOpenError runOpenError_;
    std::atomic<bool> stopRequested_{false};
    bool retrying_ = false;  // the run under way reads failed rows again
};

}  // namespace vs::gui
