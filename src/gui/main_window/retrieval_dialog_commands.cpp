// The main window's "Get Archives" and "Read Failed Again": each runs on a worker thread.
// The progress window shows what the run reports, the window's controls stay disabled, and
// the end of the run comes back to this thread as a queued call, after every report the run
// made before it. The save commands are in save_commands.cpp.
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include "archive/archive_saving.h"
#include "archive/file_naming.h"
#include "gui/main_window/archive_list_ctrl.h"
#include "gui/main_window/port_box.h"
#include "gui/main_window/progress_dialog.h"
#include "gui/main_window/queued_progress.h"
#include "gui/main_window/retrieval_dialog.h"
#include "gui/widgets/elided_label.h"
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
    if (Running() || !MayLetArchivesGo()) {
        return;
    }
    list_->DeselectAll();
    saveStatus_->SetText(QString());
    const std::uint16_t port = portBox_->PortNumber();
    // The run reads into slots of its own: what the window holds stays until the run has
    // found a logger whose archives can take its place.
    incoming_ = ArchiveSlots{};
    StartRun(false, [this, port](RetrievalRun& run) {
        return run.RetrieveArchives(port, static_cast<std::uint16_t>(kArchiveSlotCount), incoming_,
                                    *reports_);
    });
}

std::vector<std::size_t> RetrievalDialog::RowsToReadAgain() const {
    std::vector<std::size_t> rows;
    for (std::size_t k = 0; k < kArchiveSlotCount; ++k) {
        if (!slots_[k].Readable() && slots_.ArchiveNumberOfRow(k)) {
            rows.push_back(k);
        }
    }
    return rows;
}

void RetrievalDialog::OnReadFailedAgain() {
    ReadRowsAgain(RowsToReadAgain());
}

void RetrievalDialog::ReadRowsAgain(const std::vector<std::size_t>& rows) {
    if (Running() || rows.empty() || !slots_.currentArchive) {
        return;
    }
    saveStatus_->SetText(QString());
    const std::uint16_t port = portBox_->PortNumber();
    // Only rows without an archive are read, each into its own slot: nothing the window holds
    // is put at risk, so the slots can be the run's.
    StartRun(true, [this, port, rows](RetrievalRun& run) {
        ResultCode code = rc::kOk;
        for (const std::size_t row : rows) {
            code = run.RetryArchive(port, row, slots_, *reports_);
            // A logger that cannot be reached for one row will not be for the next.
            if (code == rc::kStopped || !run.Identified()) {
                break;
            }
        }
        return code;
    });
}

void RetrievalDialog::StartRun(bool retry, std::function<ResultCode(RetrievalRun&)> job) {
    stopRequested_ = false;
    retrying_ = retry;
    progress_ = std::make_unique<ProgressDialog>(this);
    progress_->Create();
    connect(progress_.get(), &ProgressDialog::CancelRequested, this, &RetrievalDialog::OnCancelRun);
    reports_ = std::make_unique<QueuedProgress>(progress_.get());
    SetBusy(true);

    worker_ = std::thread([this, job = std::move(job)] {
        RetrievalRun run(ports_);
        RetrievalHooks hooks;
        hooks.stop = &stopRequested_;
        run.SetHooks(std::move(hooks));
        const ResultCode code = job(run);
        QMetaObject::invokeMethod(
            this,
            [this, code, open = run.LastOpenError(), identified = run.Identified()] {
                runOpenError_ = open;
                OnRunFinished(code, identified);
            },
            Qt::QueuedConnection);
    });
}

void RetrievalDialog::OnRunFinished(ResultCode code, bool identified) {
    worker_.join();
    reports_.reset();
    progress_.reset();
    SetBusy(false);

    const bool retry = retrying_;
    retrying_ = false;
    if (!retry && identified) {
        // This logger's archives, those read, those that failed and those the run did not
        // come to, take the place of what the list showed.
        slots_ = std::move(incoming_);
        filledBy_ = code;
        filledOpenError_ = runOpenError_;
    }
    incoming_ = ArchiveSlots{};
    if (retry || identified) {
        FillArchiveList();
    }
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
        if (retry) {
            OnReadFailedAgain();
        } else {
            OnGetArchives();
        }
    }
}

std::unique_ptr<QMenu> RetrievalDialog::ListMenu(int row) {
    auto menu = std::make_unique<QMenu>(this);
    const bool onRow =
        row >= 0 && row < static_cast<int>(kArchiveSlotCount) && row < list_->topLevelItemCount();
    const auto k = static_cast<std::size_t>(onRow ? row : 0);
    if (onRow && slots_[k].result != rc::kOk) {
        QAction* again =
            menu->addAction(QStringLiteral("Read &Again"), this, [this, k] { ReadRowsAgain({k}); });
        again->setObjectName(QStringLiteral("readAgain"));
        again->setEnabled(!Running() && slots_.ArchiveNumberOfRow(k).has_value());
        menu->addSeparator();
    }
    QAction* failed =
        menu->addAction(readFailedAgain_->text(), this, &RetrievalDialog::OnReadFailedAgain);
    failed->setEnabled(readFailedAgain_->isEnabled());
    menu->addSeparator();
    menu->addActions(actions());
    return menu;
}

void RetrievalDialog::ShowListMenu(int row, const QPoint& globalPos) {
    const std::unique_ptr<QMenu> menu = ListMenu(row);
    menu->exec(globalPos);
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
