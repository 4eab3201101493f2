// The main window: the port box, "Get Archives", the archive list with the two summary lines
// above it, "Save" and "Exit". It owns the eight archive slots. A retrieval runs on a worker
// thread; until it ends the window keeps painting but takes no input, and the slots belong
// to the worker.
#pragma once

#include <memory>
#include <thread>

#include <QDialog>
#include <QPointer>

#include "core/result_code.h"
#include "gui/port_settings.h"
#include "link/port_link.h"
#include "workflow/archive_slots.h"

class QAction;
class QLabel;
class QPushButton;

namespace vs::gui {

class ArchiveListCtrl;
class ModalPrompts;
class PortBox;
class ProgressDialog;
class QueuedProgress;

class RetrievalDialog : public QDialog {
    Q_OBJECT
public:
    // `prompts` (kept by the caller) replaces the real save dialog and message boxes; `ports`
    // replaces the real serial ports.
    explicit RetrievalDialog(const PortChoice& port, ModalPrompts* prompts = nullptr,
                             PortFactory ports = DefaultPortFactory(), QWidget* parent = nullptr);
    ~RetrievalDialog() override;

    // "Get Archives": clears the selection, reads the port box and starts a run; the list is
    // filled, or the retry question asked, when the run ends.
    void OnGetArchives();
    // "Save": every selected row holding an archive, in row order, to a file of its own.
    void OnSave();
    // "Exit", Esc and the close box: stores the port and closes the window. Ignored while a
    // run is going on.
    void OnCancel();
    void ShowAbout();

    bool Running() const { return worker_.joinable(); }
    // The slots; only between runs.
    ArchiveSlots& Slots() { return slots_; }
    // The list and the summary lines from the slots.
    void FillArchiveList();

    ArchiveListCtrl* List() const { return list_; }
    PortBox* Ports() const { return portBox_; }
    ProgressDialog* Progress() const { return progress_.get(); }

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
    QAction* about_ = nullptr;
    QPointer<QWidget> focusBeforeRun_;

    // One run: its progress window, the reports queued to it, the worker thread and the port
    // number it opens.
    std::unique_ptr<ProgressDialog> progress_;
    std::unique_ptr<QueuedProgress> reports_;
    std::thread worker_;
    std::uint16_t runPort_ = 0;
};

}  // namespace vs::gui
