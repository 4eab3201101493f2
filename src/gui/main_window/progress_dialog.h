// The small window a retrieval run shows while it reads the logger: a status line, a detail
// line, both centred, a bar, and below it the time the run has taken and, once the run has
// measured its transfer, the time left it estimates, counting down between its reports. It
// has no title bar and takes no input; it belongs to the main window and sits one eighth of
// that window's width right of, and one sixth of its height below, the main window's top-left
// corner.
#pragma once

#include <cstdint>
#include <optional>

#include <QElapsedTimer>
#include <QFrame>
#include <QPoint>
#include <QRect>

#include "workflow/transfer_estimate.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace vs::gui {

// Where the progress window's top-left corner goes for a main window occupying `mainWindow`
// on the screen; the divisions truncate.
QPoint ProgressWindowPosition(const QRect& mainWindow);

// "0:12 elapsed", or "0:12 elapsed, about 1:05 left" when the time left is known.
QString RunTimeText(std::int64_t elapsedMs, std::optional<std::int64_t> leftMs);

class ProgressDialog : public QFrame {
    Q_OBJECT
public:
    // `owner` is the main window; the window is not shown before Create.
    explicit ProgressDialog(QWidget* owner);

    // Empties both lines and the bar (range 0 to 0, position 0), places the window next to
    // its owner and shows it.
    void Create();

    void SetStatusText(const QString& text);
    void SetDetailText(const QString& text);
    void SetRange(std::uint16_t lower, std::uint16_t upper);
    void SetPos(std::int32_t position);
    // What the run has measured of its transfer (RetrievalProgress).
    void SetTransfer(const TransferEstimate& transfer);

    QString StatusText() const;
    QString DetailText() const;
    QString TimeText() const;
    const QProgressBar* Bar() const { return bar_; }
    QPushButton* CancelButton() const { return cancel_; }

Q_SIGNALS:
    // "Cancel" was pressed: the run is to stop. The button then stays disabled.
    void CancelRequested();

private:
    void ShowTimes();

    QLabel* status_;
    QLabel* detail_;
    QProgressBar* bar_;
    QPushButton* cancel_;
    QLabel* time_;
    QTimer* clock_;          // moves the elapsed time on while the run waits
    QElapsedTimer started_;  // since Create
    // The run's last report of its transfer, and when it came.
    TransferEstimate transfer_;
    std::int64_t reportedAtMs_ = 0;
};

}  // namespace vs::gui
