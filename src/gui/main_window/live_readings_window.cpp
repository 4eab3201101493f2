/*
 * Polls a logger on a worker thread and shows its values in a dialog, greying them once readings
 * stop coming. The worker opens the port, reads about once a second and closes the conversation.
 * It never touches a widget itself: it queues ShowLogger, ShowReading, ShowSilence and ShowEnd to
 * the window's thread, where they run in the order they were posted. In the other direction, stop_
 * is the atomic flag by which the window asks the worker to end. Finish sets it and joins the
 * worker, which must happen before the window's members are destroyed.
 */
#include "gui/main_window/live_readings_window.h"

#include <chrono>

#include <QAction>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "archive/physical_range.h"
#include "archive/value_text.h"
#include "core/result_code.h"
#include "workflow/run_explanation.h"

namespace vs::gui {

namespace {

constexpr auto kReadingInterval = std::chrono::seconds(1);
// Readings come about once a second: none for this long, and the values shown are old.
constexpr int kStaleAfterMs = 2000;
// The age of the last reading is looked at this often, so values turn grey roughly 2000 to 2250 ms
// after it.
constexpr int kStaleCheckMs = 250;
// The pause between readings is slept in steps this short, so that a stop is noticed within about
// one step and not after a whole second.
constexpr auto kWaitStep = std::chrono::milliseconds(50);
constexpr int kRowsWithoutScrolling = 16;
// Set on a value outside what its quantity can physically be.
constexpr int kOutsideRole = Qt::UserRole + 1;

QString ValueText(float value) {
    std::string text;
    AppendValueText(value, text);
    return QString::fromStdString(text);
}

QString CodeText(ResultCode code, const PortOpenError& open) {
    return QStringLiteral("Error %1: %2")
        .arg(code)
        .arg(QString::fromStdString(ExplainRunResult(code, open)));
}

}  // namespace

// The widgets and the timer are built first and the worker is started last, because the calls it
// queues use them. Nothing here waits for the logger: the table has no rows until ShowLogger
// learns the measurements.
LiveReadingsWindow::LiveReadingsWindow(std::uint16_t port, PortFactory ports, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Live Readings"));
    // The window deletes itself when closed, so a pointer kept to it must notice that, as the
    // QPointer in AddLiveReadingsEntry does.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    logger_ = new QLabel(QStringLiteral("Contacting Logger..."), this);
    logger_->setObjectName(QStringLiteral("logger"));
    table_ = new QTableWidget(0, 3, this);
    table_->setObjectName(QStringLiteral("readings"));
    table_->setHorizontalHeaderLabels(
        {QStringLiteral("Measurement"), QStringLiteral("Value"), QStringLiteral("Unit")});
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setFocusPolicy(Qt::NoFocus);
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("status"));
    // A long error wraps inside the window instead of widening it.
    status_->setWordWrap(true);
    // The text is shown literally, so a message that happens to contain markup characters is not
    // interpreted.
    status_->setTextFormat(Qt::PlainText);
    status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    staleCheck_ = new QTimer(this);
    staleCheck_->setInterval(kStaleCheckMs);
    connect(staleCheck_, &QTimer::timeout, this, &LiveReadingsWindow::CheckStale);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(logger_);
    layout->addWidget(table_);
    layout->addWidget(status_);
    layout->addWidget(buttons);
    // The columns keep at least the width of a long value, so they do not jump as the number of
    // digits changes.
    table_->horizontalHeader()->setMinimumSectionSize(
        fontMetrics().horizontalAdvance(QStringLiteral("-000.000")));
    resize(400, 200);

    worker_ = std::thread([this, port, ports = std::move(ports)] {
        LiveReadings live(ports);
        ResultCode code = live.Open(port);
        if (code == rc::kOk) {
            const LoggerImage& archive = live.Archive();
            // Everything the window needs is copied into the queued call, since `live` belongs to
            // the worker and may be gone by the time the call runs.
            QMetaObject::invokeMethod(
                this,
                [this, serial = archive.SerialNumber(), number = live.ArchiveNumber(),
                 deployment = archive.DeploymentNumber(),
                 columns = live.Columns()] { ShowLogger(serial, number, deployment, columns); },
                Qt::QueuedConnection);
        }
        auto next = std::chrono::steady_clock::now();
        while (code == rc::kOk && !stop_.load()) {
            LiveReading reading;
            code = live.Read(reading, &stop_);
            // A read cut short by a stop is no failure: its result is dropped, so closing the
            // window does not report an error.
            if (stop_.load()) {
                code = rc::kOk;
                break;
            }
            if (code != rc::kOk) {
                // Ending the conversation takes its own time-outs; say at once that the
                // logger has stopped answering.
                QMetaObject::invokeMethod(
                    this, [this] { ShowSilence(); }, Qt::QueuedConnection);
                break;
            }
            QMetaObject::invokeMethod(
                this, [this, reading] { ShowReading(reading); }, Qt::QueuedConnection);
            // The next time is counted from the previous due time, not from the end of the read,
            // so the pace does not drift. A read that takes 300 ms is followed by a wait of about
            // 700 ms; one that takes 1.4 s is followed by the next read at once.
            next += kReadingInterval;
            while (!stop_.load() && std::chrono::steady_clock::now() < next)
                std::this_thread::sleep_for(kWaitStep);
        }
        // Close runs on every way out, after a failed Open or Read too. Its own result counts only
        // when nothing failed before it, so the first error is the one shown.
        const ResultCode closed = live.Close();
        if (code == rc::kOk)
            code = closed;
        const bool byUser = stop_.load();
        QMetaObject::invokeMethod(
            this,
            [this, code, byUser, open = live.LastOpenError()] { ShowEnd(code, byUser, open); },
            Qt::QueuedConnection);
    });
}

// The window may be destroyed without done having run, and destroying a std::thread that is still
// joinable terminates the program.
LiveReadingsWindow::~LiveReadingsWindow() {
    Finish();
}

// Can be called repeatedly: after the first join the thread is no longer joinable. It blocks the
// calling thread until the worker has closed the conversation.
void LiveReadingsWindow::Finish() {
    stop_.store(true);
    if (worker_.joinable())
        worker_.join();
}

void LiveReadingsWindow::done(int result) {
    // The conversation ends before the window goes: the logger must be left at 1200 baud.
    setEnabled(false);
    status_->setText(QStringLiteral("Ending the conversation..."));
    Finish();
    QDialog::done(result);
}

void LiveReadingsWindow::ShowLogger(std::uint32_t serial, std::uint16_t archive,
                                    std::uint16_t deployment,
                                    std::vector<MeasurementLabel> columns) {
    logger_->setText(QStringLiteral("Logger %1, archive %2 (deployment %3)")
                         .arg(serial)
                         .arg(archive)
                         .arg(deployment));
    // Row, column label and units_ entry share one index; ShowReading relies on this to pair each
    // value with its unit.
    table_->setRowCount(static_cast<int>(columns.size()));
    units_.clear();
    for (int row = 0; row < table_->rowCount(); ++row) {
        const MeasurementLabel& column = columns[static_cast<std::size_t>(row)];
        units_.push_back(column.unit);
        table_->setItem(row, 0, new QTableWidgetItem(QString::fromStdString(column.quantity)));
        auto* value = new QTableWidgetItem(QStringLiteral("-"));
        value->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table_->setItem(row, 1, value);
        table_->setItem(row, 2, new QTableWidgetItem(QString::fromStdString(column.unit)));
    }
    // Room for every measurement without scrolling, up to a screenful.
    const int rowsShown = std::min(table_->rowCount(), kRowsWithoutScrolling);
    // With 20 measurements the height covers the header, 16 rows and the frame, and the other four
    // are reached by scrolling.
    table_->setMinimumHeight(table_->horizontalHeader()->height() +
                             rowsShown * table_->verticalHeader()->defaultSectionSize() +
                             2 * table_->frameWidth());
    adjustSize();
    status_->setText(QStringLiteral("Waiting for a reading..."));
}

void LiveReadingsWindow::ShowReading(const LiveReading& reading) {
    // The shorter of the two lengths is used, so a reading with more or fewer values than there
    // are rows touches no missing item.
    const int rows = std::min<int>(table_->rowCount(), static_cast<int>(reading.values.size()));
    for (int row = 0; row < rows; ++row) {
        const float value = reading.values[static_cast<std::size_t>(row)];
        QTableWidgetItem* item = table_->item(row, 1);
        item->setText(ValueText(value));
        const std::string unit = units_[static_cast<std::size_t>(row)];
        const bool outside = OutsidePhysicalRange(unit, value);
        // The mark is stored in the item because ShowValueColours runs again when the values go
        // stale, without the reading at hand.
        item->setData(kOutsideRole, outside);
        item->setToolTip(outside
                             ? QStringLiteral("Outside what this quantity can be (%1 to %2 %3): "
                                              "the sensor or its wiring may be at fault.")
                                   .arg(PhysicalRangeOf(unit)->low)
                                   .arg(PhysicalRangeOf(unit)->high)
                                   .arg(QString::fromStdString(unit))
                             : QString());
    }
    lastReading_ = QDateTime::fromSecsSinceEpoch(reading.time);
    // Age is measured from the arrival of the reading with an elapsed timer, so the time stamp it
    // carries affects only the text.
    sinceReading_.start();
    stale_ = false;
    ShowValueColours();
    status_->setText(
        QStringLiteral("Reading of %1").arg(lastReading_.toString(QStringLiteral("HH:mm:ss"))));
    // Started with the first reading, not in the constructor: before it there is nothing that
    // could grow old.
    staleCheck_->start();
    Q_EMIT ReadingShown();
}

bool LiveReadingsWindow::Stale() const {
    return stale_;
}

void LiveReadingsWindow::CheckStale() {
    if (!stale_ && sinceReading_.isValid() && sinceReading_.elapsed() >= kStaleAfterMs) {
        ShowSilence();
    }
}

void LiveReadingsWindow::ShowSilence() {
    // Both CheckStale and the worker's failed read lead here, and the first to come does the work.
    // Without any reading yet, the status line keeps its text.
    if (stale_ || !sinceReading_.isValid()) {
        return;
    }
    stale_ = true;
    ShowValueColours();
    status_->setText(QStringLiteral("No reading since %1: is the logger still connected?")
                         .arg(lastReading_.toString(QStringLiteral("HH:mm:ss"))));
}

// Grey takes precedence over red, and the stored mark lets red return only with a new reading.
// Every row must have its value item, which ShowLogger creates.
void LiveReadingsWindow::ShowValueColours() {
    // Old values are greyed; a value no sensor can truly give is red while it is current.
    for (int row = 0; row < table_->rowCount(); ++row) {
        QTableWidgetItem* item = table_->item(row, 1);
        if (stale_) {
            item->setForeground(palette().brush(QPalette::Disabled, QPalette::Text));
        } else if (item->data(kOutsideRole).toBool()) {
            item->setForeground(QBrush(Qt::red));
        } else {
            item->setForeground(palette().brush(QPalette::Active, QPalette::Text));
        }
    }
}

// Posted as the worker's last act, so the join is short. From then on Talking() is false and the
// menu entry may open a new window. If Finish has already joined, the join is skipped.
void LiveReadingsWindow::ShowEnd(ResultCode code, bool byUser, const PortOpenError& open) {
    if (worker_.joinable())
        worker_.join();
    staleCheck_->stop();
    if (sinceReading_.isValid()) {
        stale_ = true;  // nothing more will come: what is shown is the last reading
        ShowValueColours();
    }
    // An error replaces the status text, even that of ShowSilence; after a stop by the user the
    // text stays as it is.
    if (code != rc::kOk) {
        status_->setText(CodeText(code, open));
    } else if (!byUser) {
        status_->setText(QStringLiteral("The conversation has ended."));
    }
    Q_EMIT Ended(code);
}

QAction* AddLiveReadingsEntry(QWidget* window, std::function<std::uint16_t()> port,
                              PortFactory ports, std::function<bool()> busy) {
    auto* entry = new QAction(QString::fromLatin1(kLiveReadingsEntryText), window);
    // Shared, because the lambda's own captures are const while the pointer must change with each
    // window. The QPointer turns null when a closed window is deleted.
    auto open = std::make_shared<QPointer<LiveReadingsWindow>>();
    QObject::connect(
        entry, &QAction::triggered, window,
        [window, port = std::move(port), ports = std::move(ports), busy = std::move(busy), open] {
            if (busy())
                return;
            // A window whose conversation is over does not count: it stays open with its outcome,
            // and a new one is opened beside it.
            if (*open && (*open)->Talking()) {
                (*open)->raise();
                (*open)->activateWindow();
                return;
            }
            *open = new LiveReadingsWindow(port(), ports, window);
            (*open)->show();
            // The keyboard goes to it at once: Esc closes it.
            (*open)->raise();
            (*open)->activateWindow();
        });
    window->addAction(entry);
    return entry;
}

}  // namespace vs::gui
