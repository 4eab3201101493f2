/*
 * Builds and drives a small frameless window with two text lines, a bar, a Cancel button and a
 * time line. Create resets it for a run, starts the elapsed timer and the one-second clock, and
 * shows it; the setters then update it. ShowTimes rebuilds the time line on each tick and each
 * transfer report, from the elapsed time and the last report.
 */
#include "gui/main_window/progress_dialog.h"

#include <algorithm>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "gui/widgets/dialog_units.h"

namespace vs::gui {

QPoint ProgressWindowPosition(const QRect& mainWindow) {
    // Width and height as right minus left and bottom minus top of the window's rectangle.
    return {mainWindow.x() + mainWindow.width() / 8, mainWindow.y() + mainWindow.height() / 6};
}

namespace {

// Negative times count as 0 and part seconds are dropped. Minutes do not roll over into hours:
// 3725000 ms gives "62:05".
QString Minutes(std::int64_t ms) {
    const std::int64_t seconds = std::max<std::int64_t>(ms, 0) / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

// Elapsed time is cut to whole seconds while time left is raised to the next: 12900 and 64001 ms
// give "0:12 elapsed, about 1:05 left".
QString RunTimeText(std::int64_t elapsedMs, std::optional<std::int64_t> leftMs) {
    QString text = Minutes(elapsedMs) + QStringLiteral(" elapsed");
    if (leftMs) {
        // Rounded up: a transfer with half a second to go is not done.
        text += QStringLiteral(", about ") + Minutes(*leftMs + 999) + QStringLiteral(" left");
    }
    return text;
}

ProgressDialog::ProgressDialog(QWidget* owner)
    : QFrame(owner, Qt::Tool | Qt::FramelessWindowHint),
      status_(new QLabel(this)),
      detail_(new QLabel(this)),
      bar_(new QProgressBar(this)),
      cancel_(new QPushButton(tr("Cancel"), this)),
      time_(new QLabel(this)),
      clock_(new QTimer(this)) {
    // A frameless window draws its own edge, so that it stands out from the window below.
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(2);
    // Together with WA_ShowWithoutActivating this leaves the keyboard with the main window, so Esc
    // still reaches it.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);

    const DialogUnits units(font());
    setFixedSize(units.Size(174, 86));
    status_->setGeometry(units.Rect(7, 9, 160, 10));
    detail_->setGeometry(units.Rect(7, 22, 160, 10));
    bar_->setGeometry(units.Rect(11, 37, 151, 12));
    time_->setGeometry(units.Rect(7, 52, 160, 10));
    status_->setAlignment(Qt::AlignCenter);
    detail_->setAlignment(Qt::AlignCenter);
    time_->setAlignment(Qt::AlignCenter);
    bar_->setTextVisible(false);

    // At the bottom: a way out of a long download (Esc in the main window does the same).
    cancel_->setGeometry(units.Rect(62, 66, 50, 14));
    cancel_->setFocusPolicy(Qt::NoFocus);
    // Disabled before the signal goes out, so a second click cannot ask again; Create enables the
    // button for the next run.
    connect(cancel_, &QPushButton::clicked, this, [this] {
        cancel_->setEnabled(false);
        Q_EMIT CancelRequested();
    });
    clock_->setInterval(1000);
    connect(clock_, &QTimer::timeout, this, &ProgressDialog::ShowTimes);
}

void ProgressDialog::Create() {
    SetStatusText(QString());
    SetDetailText(QString());
    SetRange(0, 0);
    SetPos(0);
    cancel_->setEnabled(true);
    // Must come before ShowTimes, which reads this timer for the elapsed time.
    started_.start();
    transfer_ = TransferEstimate{};
    ShowTimes();
    clock_->start();
    const QWidget* owner = parentWidget();
    if (owner != nullptr) {
        move(ProgressWindowPosition(owner->frameGeometry()));
    }
    show();
}

void ProgressDialog::SetStatusText(const QString& text) {
    status_->setText(text);
}

void ProgressDialog::SetDetailText(const QString& text) {
    detail_->setText(text);
}

void ProgressDialog::SetRange(std::uint16_t lower, std::uint16_t upper) {
    bar_->setRange(lower, upper);
}

void ProgressDialog::SetPos(std::int32_t position) {
    // QProgressBar ignores a value outside its range, so the range has to be set before the
    // positions that need it.
    bar_->setValue(position);
}

void ProgressDialog::SetTransfer(const TransferEstimate& transfer) {
    transfer_ = transfer;
    // ShowTimes takes the report's age from this: reported at 10000 ms, a tick at 13000 ms passes
    // 3000 to LeftAfter. Before Create the timer is not valid and 0 stands in.
    reportedAtMs_ = started_.isValid() ? started_.elapsed() : 0;
    ShowTimes();
}

void ProgressDialog::ShowTimes() {
    const std::int64_t elapsed = started_.isValid() ? started_.elapsed() : 0;
    time_->setText(RunTimeText(elapsed, transfer_.LeftAfter(elapsed - reportedAtMs_)));
}

QString ProgressDialog::TimeText() const {
    return time_->text();
}

QString ProgressDialog::StatusText() const {
    return status_->text();
}

QString ProgressDialog::DetailText() const {
    return detail_->text();
}

}  // namespace vs::gui
