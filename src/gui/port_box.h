// The port box of the main window: "COM1" to "COM4" first, always, then every serial device
// the system lists (the same list as `vaultscan ports`): adapters by their /dev/serial/by-id
// names where they have one, then the other devices. The devices are looked up again each
// time the box is opened, so an adapter plugged in later shows up.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <QComboBox>
#include <QStringList>

#include "gui/port_settings.h"
#include "link/serial_ports.h"

namespace vs::gui {

inline constexpr int kFixedPorts = 4;  // COM1 to COM4

// The entries the box gives `ports` after COM4, in its order.
QStringList PortBoxDevices(const std::vector<SerialPortInfo>& ports);

class PortBox : public QComboBox {
    Q_OBJECT
public:
    using DeviceLister = std::function<QStringList()>;
    explicit PortBox(
        QWidget* parent = nullptr,
        DeviceLister devices = [] { return PortBoxDevices(ListSerialPorts()); });

    // Selects the stored choice: COMn for 0 to 3, the stored device for a later index when it
    // is listed, otherwise nothing.
    void Select(const PortChoice& choice);
    PortChoice Choice() const;
    // The port number the protocol opens: index + 1 for COM1 to COM4 (0, naming no port, when
    // nothing is selected), a number registered for the device path otherwise.
    std::uint16_t PortNumber() const;

    void RefreshDevices();
    void showPopup() override;

private:
    DeviceLister devices_;
};

}  // namespace vs::gui
