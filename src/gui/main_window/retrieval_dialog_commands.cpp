// The main window's "Get Archives": it runs the whole retrieval on a worker thread. The
// progress window shows what the run reports, the window's controls stay disabled, and the
// end of the run comes back to this thread as a queued call, after every report the run made
// before it. The save commands are in save_commands.cpp.
#include <QFile>
#include <QPushButton>
#include <QTimer>

#include "archive/archive_saving.h"
#include "archive/file_naming.h"
#include "gui/main_window/archive_list_ctrl.h"
#include "gui/main_window/port_box.h"
#include "gui/main_window/progress_dialog.h"
#include "gui/main_window/queued_progress.h"
#include "gui/main_window/retrieval_dialog.h"
#include "gui/widgets/logger_text.h"
#include "gui/widgets/modal_prompts.h"
#include "workflow/retrieval_run.h"
#include "workflow/run_explanation.h"

namespace vs::gui {

namespace {

// A phrase of the core ("no such device: ...") as a sentence of a message box.
QString Sentence(std::string_view phrase) {
    QString text = QString::fromStdString(std::string(phrase));
    if (text.isEmpty()) {
        return text;
    }
    text[0] = text[0].toUpper();
    const QChar last = text.back();
    if (last != u'.' && last != u'?' && last != u'!' && last != u')') {
        text += u'.';
    }
    return text;
}

}  // namespace

void RetrievalDialog::OnGetArchives() {
    if (Running()) {
        return;
    }
    list_->DeselectAll();
    const std::uint16_t port = portBox_->PortNumber();
    // The rows show one run only: what an earlier run read is not this logger's, perhaps.
    slots_ = ArchiveSlots{};
    stopRequested_ = false;

    progress_ = std::make_unique<ProgressDialog>(this);
    progress_->Create();
    connect(progress_.get(), &ProgressDialog::CancelRequested, this, &RetrievalDialog::OnCancelRun);
    reports_ = std::make_unique<QueuedProgress>(progress_.get());
    SetBusy(true);

    worker_ = std::thread([this, port] {
        RetrievalRun run(ports_);
        RetrievalHooks hooks;
        hooks.stop = &stopRequested_;
        run.SetHooks(std::move(hooks));
        const ResultCode code = run.RetrieveArchives(
            port, static_cast<std::uint16_t>(kArchiveSlotCount), slots_, *reports_);
        QMetaObject::invokeMethod(
            this,
            [this, code, open = run.LastOpenError()] {
                runOpenError_ = open;
                OnRunFinished(code);
            },
            Qt::QueuedConnection);
    });
}

void RetrievalDialog::OnRunFinished(ResultCode code) {
    worker_.join();
    reports_.reset();
    progress_.reset();
    SetBusy(false);

    // After any run the list shows that run's archives, those read and those that failed,
    // and Save works on every row that holds one.
    FillArchiveList();
    if (code == rc::kOk || code == rc::kStopped) {
        Q_EMIT RunFinished(code);
        return;
    }
    const QString text =
        QString::asprintf("An error (#%hu) occurred.\nWould you like to try again?",
                          static_cast<unsigned short>(code));
    const bool again = prompts_->AskRetry(this, text, ReasonFor(code));
    Q_EMIT RunFinished(code);
    if (again) {
        OnGetArchives();
    }
}

void RetrievalDialog::OnCancelRun() {
    if (!Running())
        return;
    stopRequested_ = true;
    if (progress_ != nullptr) {
        progress_->CancelButton()->setEnabled(false);
        progress_->SetStatusText(tr("Stopping..."));
    }
}

QString RetrievalDialog::ReasonFor(ResultCode code) const {
    return Sentence(ExplainRunResult(code, runOpenError_));
}

void RetrievalDialog::SetBusy(bool busy) {
    // Only the controls are disabled: the progress window, a child of this window, keeps its
    // normal look.
    if (busy) {
        focusBeforeRun_ = focusWidget();
        controls_->setEnabled(false);
        about_->setEnabled(false);
        setCursor(Qt::BusyCursor);
        return;
    }
    controls_->setEnabled(true);
    about_->setEnabled(true);
    unsetCursor();
    statusCheck_->start();  // the port is free again: say how it stands now
    if (focusBeforeRun_ != nullptr) {
        focusBeforeRun_->setFocus();
    }
}

}  // namespace vs::gui
