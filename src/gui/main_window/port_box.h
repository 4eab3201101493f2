// The port box of the main window: "COM1" to "COM4" first, always, then every serial device
// the system lists (the same list as `vaultscan ports`), each under a name a person can tell
// from the others: the stable /dev/serial/by-id name where there is one, shortened in the
// middle when it is long, else the device path; the full path is the entry's tooltip.
//
// The box is editable: a typed device path (or COMn) is the port a run opens, and is
// remembered like a listed one. A remembered device that is not there stays in the box as
// "(not connected)". The list follows devices being plugged in and removed: the device
// folders are watched, and the box looks again each time it is opened.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <QComboBox>
#include <QStringList>

#include "gui/main_window/port_settings.h"
#include "link/port_factory.h"
#include "link/serial_ports.h"

class QFileSystemWatcher;
class QTimer;

namespace vs::gui {

inline constexpr int kFixedPorts = 4;       // COM1 to COM4
inline constexpr int kShortNameChars = 30;  // a longer by-id name loses its middle

// One entry after COM4.
struct PortEntry {
    QString text;     // what the box shows
    QString device;   // the path a run opens: the by-id link where there is one
    QString toolTip;  // the full path, and the device it points to
};

// The entries the box gives `ports`, in its order: stable names first, then the rest. Two
// entries never show the same text: names that would read alike after shortening keep more.
std::vector<PortEntry> PortBoxEntries(const std::vector<SerialPortInfo>& ports);

// `text` shortened to `limit` characters by replacing its middle with "...".
QString ShortenInMiddle(const QString& text, int limit);

class PortBox : public QComboBox {
    Q_OBJECT
public:
    using DeviceLister = std::function<std::vector<SerialPortInfo>()>;
    explicit PortBox(
        QWidget* parent = nullptr, DeviceLister devices = [] { return ListSerialPorts(); });

    // Selects the stored choice: COMn for 0 to 3; for a later index, the stored device,
    // wherever it is listed now, or as an entry of its own when it is not listed. Nothing for
    // any other index.
    void Select(const PortChoice& choice);
    // What the box holds now: a listed entry, or the typed text as a device path.
    PortChoice Choice() const;
    // The ports a run opens, whose directory gives COM1 to COM4 their devices and takes the
    // paths chosen here; the termios ports with the on-board devices until set.
    void SetPorts(PortFactory ports);
    // The port number the protocol opens: COMn is n, nothing chosen is 0 (no port), a device
    // path gets a number of its own in the directory of the box's ports.
    std::uint16_t PortNumber() const;

    void RefreshDevices();
    // Looks again when anything changes in one of `folders` (normally /dev and
    // /dev/serial/by-id, the folders where adapters come and go).
    void WatchFolders(const QStringList& folders);
    void showPopup() override;

Q_SIGNALS:
    // The chosen port changed: another entry, a typed path, or the device list.
    void ChoiceChanged();

private:
    // The entry for a device that is chosen but not listed.
    PortEntry UnlistedEntry(const QString& device) const;
    void AddEntry(const PortEntry& entry);
    void SelectDevice(const QString& device);
    // COM1 to COM4 say which device the directory gives them.
    void ShowFixedDevices();

    DeviceLister devices_;
    PortFactory ports_;
    QFileSystemWatcher* watcher_ = nullptr;
    QTimer* rescan_ = nullptr;
    QStringList watched_;
};

}  // namespace vs::gui
