// The small window a retrieval run shows while it reads the logger: a status line, a detail
// line, both centred, and a bar. It has no title bar and takes no input; it belongs to the
// main window and sits one eighth of that window's width right of, and one sixth of its
// height below, the main window's top-left corner.
#pragma once

#include <cstdint>

#include <QFrame>
#include <QPoint>
#include <QRect>

class QLabel;
class QProgressBar;
class QPushButton;

namespace vs::gui {

// Where the progress window's top-left corner goes for a main window occupying `mainWindow`
// on the screen; the divisions truncate.
QPoint ProgressWindowPosition(const QRect& mainWindow);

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

    QString StatusText() const;
    QString DetailText() const;
    const QProgressBar* Bar() const { return bar_; }
    QPushButton* CancelButton() const { return cancel_; }

Q_SIGNALS:
    // "Cancel" was pressed: the run is to stop. The button then stays disabled.
    void CancelRequested();

private:
    QLabel* status_;
    QLabel* detail_;
    QProgressBar* bar_;
    QPushButton* cancel_;
};

}  // namespace vs::gui
