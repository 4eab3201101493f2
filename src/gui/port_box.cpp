/*
 * Fills a combo box with four fixed COM entries and, after them, the devices from a lister
 * function. The index alone identifies a fixed entry; a later one is identified by the device path
 * in its item data, because its index can change with each refresh. RefreshDevices therefore saves
 * the Choice, rebuilds the tail and selects by path again.
 */
#include "gui/port_box.h"

#include <QAbstractItemView>
#include <QFile>

#include "link/port_name.h"
#include "link/port_table.h"

namespace vs::gui {

// Each port appears once, by its by-id name if it has one; both groups keep the order of ports.
QStringList PortBoxDevices(const std::vector<SerialPortInfo>& ports) {
    QStringList stable;
    QStringList plain;
    for (const SerialPortInfo& port : ports) {
        if (!port.byId.empty()) {
            stable << QFile::decodeName(port.byId.c_str());
        } else {
            plain << QFile::decodeName(port.device.c_str());
        }
    }
    return stable + plain;
}

PortBox::PortBox(QWidget* parent, DeviceLister devices)
    : QComboBox(parent), devices_(std::move(devices)) {
    setEditable(false);
    setInsertPolicy(QComboBox::NoInsert);
    for (int port = 1; port <= kFixedPorts; ++port) {
        addItem(QStringLiteral("COM%1").arg(port));
    }
    RefreshDevices();
}

void PortBox::Select(const PortChoice& choice) {
    if (choice.index >= 0 && choice.index < kFixedPorts) {
        setCurrentIndex(choice.index);
        return;
    }
    // The stored index only tells that a device was meant; the path finds it. A device stored at 5
    // and now listed at 4 is selected at 4, and one not listed leaves the box empty.
    const int found =
        choice.index >= kFixedPorts && !choice.device.isEmpty() ? findData(choice.device) : -1;
    setCurrentIndex(found >= kFixedPorts ? found : -1);
}

PortChoice PortBox::Choice() const {
    PortChoice choice;
    choice.index = currentIndex();
    if (choice.index >= kFixedPorts) {
        choice.device = itemData(choice.index).toString();
    }
    return choice;
}

// Zero also stands for a name that ResolvePortName turns down.
std::uint16_t PortBox::PortNumber() const {
    const PortChoice choice = Choice();
    if (choice.index < 0) {
        return 0;
    }
    const QString name = choice.index < kFixedPorts ? itemText(choice.index) : choice.device;
    ResolvedPort port;
    std::string error;
    return ResolvePortName(QFile::encodeName(name).toStdString(), port, error) ? port.number : 0;
}

void PortBox::RefreshDevices() {
    const PortChoice current = Choice();
    QStringList devices = devices_();
    // A chosen device that has gone stays in the box, so the choice does not change under
    // the user; opening it then says why it failed.
    if (!current.device.isEmpty() && !devices.contains(current.device)) {
        devices << current.device;
    }
    // Listeners hear nothing of the rebuild, even if the chosen device ends up at another index.
    const QSignalBlocker quiet(this);
    // COM1 to COM4 say which device the port table gives them.
    for (int index = 0; index < kFixedPorts; ++index) {
        const std::string device = PortDevice(static_cast<std::uint16_t>(index + 1));
        setItemData(index, QFile::decodeName(device.c_str()), Qt::ToolTipRole);
    }
    // Removing from the end leaves the fixed entries and their indexes alone.
    while (count() > kFixedPorts) {
        removeItem(count() - 1);
    }
    for (const QString& device : devices) {
        addItem(device, device);
        setItemData(count() - 1, device, Qt::ToolTipRole);
    }
    Select(current);
}

void PortBox::showPopup() {
    RefreshDevices();
    // The list may be wider than the box: device names are long.
    view()->setMinimumWidth(view()->sizeHintForColumn(0) + 2 * view()->frameWidth() + 8);
    QComboBox::showPopup();
}

}  // namespace vs::gui
