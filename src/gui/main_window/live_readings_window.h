// "Live readings...": a small window with the logger's current readings, one row per
// measurement, updated about once a second. Values outside what their quantity can be are
// marked, and values grow grey, with a word in the status line, as soon as the readings
// stop coming. The conversation runs on a worker thread; closing the window ends it
// properly, so that the logger is at 1200 baud again.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

#include <QDateTime>
#include <QDialog>
#include <QElapsedTimer>

#include "link/port_factory.h"
#include "workflow/live_readings.h"

class QAction;
class QLabel;
class QTableWidget;
class QTimer;

namespace vs::gui {

inline constexpr const char* kLiveReadingsEntryText = "&Live readings...";

class LiveReadingsWindow : public QDialog {
    Q_OBJECT
public:
    LiveReadingsWindow(std::uint16_t port, PortFactory ports, QWidget* parent = nullptr);
    ~LiveReadingsWindow() override;

    QTableWidget* Table() const { return table_; }
    QLabel* Status() const { return status_; }
    bool Talking() const { return worker_.joinable(); }
    // The values shown are old: no reading has come for two seconds, or none will come.
    bool Stale() const;

Q_SIGNALS:
    // A reading is on show.
    void ReadingShown();
    // The conversation is over (ended, or it never began) and its outcome is on show.
    void Ended(vs::ResultCode code);

protected:
    void done(int result) override;

private:
    void ShowLogger(std::uint32_t serial, std::uint16_t archive, std::uint16_t deployment,
                    std::vector<MeasurementLabel> columns);
    void ShowReading(const LiveReading& reading);
    void ShowEnd(ResultCode code, bool byUser, const PortOpenError& open);
    void ShowSilence();
    void CheckStale();
    void ShowValueColours();
    void Finish();

    std::vector<std::string> units_;  // of each row, for its physical range
    QDateTime lastReading_;
    QElapsedTimer sinceReading_;
    QTimer* staleCheck_ = nullptr;
    bool stale_ = false;

    QLabel* logger_ = nullptr;
    QTableWidget* table_ = nullptr;
    QLabel* status_ = nullptr;
    std::atomic<bool> stop_{false};
    std::thread worker_;
};

// Puts "Live readings..." on `window`'s context menu. The entry opens one window at a time on
// the port `port` names when it is chosen, and does nothing while `busy` says the port is in
// use.
QAction* AddLiveReadingsEntry(QWidget* window, std::function<std::uint16_t()> port,
                              PortFactory ports, std::function<bool()> busy);

}  // namespace vs::gui
