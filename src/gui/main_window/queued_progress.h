// The run's progress reports, made on the worker thread, handed to the progress window on
// the user-interface thread: each report is queued to the window and shown in the order it
// was made. The window must outlive the run.
#pragma once

#include "workflow/retrieval_progress.h"

namespace vs::gui {

class ProgressDialog;

class QueuedProgress : public RetrievalProgress {
public:
    explicit QueuedProgress(ProgressDialog* window) : window_(window) {}

    void SetRange(std::uint16_t lower, std::uint16_t upper) override;
    void SetPos(std::int32_t position) override;
    void SetStatusText(const std::string& text) override;
    void SetDetailText(const std::string& text) override;
    void SetTransfer(const TransferEstimate& transfer) override;

private:
    ProgressDialog* window_;
};

}  // namespace vs::gui
