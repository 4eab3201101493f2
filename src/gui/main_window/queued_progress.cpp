/*
 * Turns each progress call into a lambda queued on the window's event loop, so the caller goes on
 * without waiting for the display. The lambdas own copies of their values, because they run after
 * the call has returned.
 */
#include "gui/main_window/queued_progress.h"

#include <QMetaObject>

#include "gui/main_window/progress_dialog.h"
#include "gui/widgets/logger_text.h"

namespace vs::gui {

void QueuedProgress::SetRange(std::uint16_t lower, std::uint16_t upper) {
    QMetaObject::invokeMethod(
        window_, [window = window_, lower, upper] { window->SetRange(lower, upper); },
        Qt::QueuedConnection);
}

void QueuedProgress::SetPos(std::int32_t position) {
    QMetaObject::invokeMethod(
        window_, [window = window_, position] { window->SetPos(position); }, Qt::QueuedConnection);
}

// FromLogger runs here, in the caller's thread: the lambda keeps the converted line, not a
// reference to `text`, which may be gone by then.
void QueuedProgress::SetStatusText(const std::string& text) {
    QMetaObject::invokeMethod(
        window_, [window = window_, line = FromLogger(text)] { window->SetStatusText(line); },
        Qt::QueuedConnection);
}

void QueuedProgress::SetDetailText(const std::string& text) {
    QMetaObject::invokeMethod(
        window_, [window = window_, line = FromLogger(text)] { window->SetDetailText(line); },
        Qt::QueuedConnection);
}

void QueuedProgress::SetTransfer(const TransferEstimate& transfer) {
    QMetaObject::invokeMethod(
        window_, [window = window_, transfer] { window->SetTransfer(transfer); },
        Qt::QueuedConnection);
}

}  // namespace vs::gui
