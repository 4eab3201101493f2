#include "gui/progress_dialog.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "gui/dialog_units.h"

namespace vs::gui {

QPoint ProgressWindowPosition(const QRect& mainWindow) {
    // Width and height as right minus left and bottom minus top of the window's rectangle.
    return {mainWindow.x() + mainWindow.width() / 8, mainWindow.y() + mainWindow.height() / 6};
}

ProgressDialog::ProgressDialog(QWidget* owner)
    : QFrame(owner, Qt::Tool | Qt::FramelessWindowHint),
      status_(new QLabel(this)),
      detail_(new QLabel(this)),
      bar_(new QProgressBar(this)),
      cancel_(new QPushButton(tr("Cancel"), this)) {
    // A frameless window draws its own edge, so that it stands out from the window below.
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(2);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);

    const DialogUnits units(font());
    setFixedSize(units.Size(174, 60));
    status_->setGeometry(units.Rect(7, 9, 160, 10));
    detail_->setGeometry(units.Rect(7, 22, 160, 10));
    bar_->setGeometry(units.Rect(11, 37, 151, 12));
    status_->setAlignment(Qt::AlignCenter);
    detail_->setAlignment(Qt::AlignCenter);
    bar_->setTextVisible(false);

    // Below the bar: a way out of a long download (Esc in the main window does the same).
    setFixedSize(units.Size(174, 78));
    cancel_->setGeometry(units.Rect(62, 56, 50, 14));
    cancel_->setFocusPolicy(Qt::NoFocus);
    connect(cancel_, &QPushButton::clicked, this, [this] {
        cancel_->setEnabled(false);
        Q_EMIT CancelRequested();
    });
}

void ProgressDialog::Create() {
    SetStatusText(QString());
    SetDetailText(QString());
    SetRange(0, 0);
    SetPos(0);
    cancel_->setEnabled(true);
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
    bar_->setValue(position);
}

QString ProgressDialog::StatusText() const {
    return status_->text();
}

QString ProgressDialog::DetailText() const {
    return detail_->text();
}

}  // namespace vs::gui
