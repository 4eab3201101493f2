#include "gui/port_box.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include "link/comm_port.h"

namespace vs::gui {

namespace {

QStringList NaturallySorted(QStringList names) {
    // ttyUSB2 before ttyUSB10.
    QCollator collator;
    collator.setNumericMode(true);
    std::sort(names.begin(), names.end(), collator);
    return names;
}

}  // namespace

QStringList SerialDevices(const QString& devRoot) {
    QStringList devices;
    QSet<QString> covered;  // device files already listed under a by-id name

    const QDir byId(devRoot + QStringLiteral("/serial/by-id"));
    for (const QString& name : NaturallySorted(byId.entryList(QDir::System | QDir::Files))) {
        const QString link = byId.filePath(name);
        const QString target = QFileInfo(link).canonicalFilePath();
        if (target.isEmpty()) {
            continue;  // a dangling link: the adapter is gone
        }
        devices << link;
        covered.insert(target);
    }

    const QDir dev(devRoot);
    const QStringList patterns{QStringLiteral("ttyUSB*"), QStringLiteral("ttyACM*")};
    for (const QString& pattern : patterns) {
        const QStringList names = dev.entryList({pattern}, QDir::System | QDir::Files);
        for (const QString& name : NaturallySorted(names)) {
            const QString path = dev.filePath(name);
            if (!covered.contains(QFileInfo(path).canonicalFilePath())) {
                devices << path;
            }
        }
    }
    return devices;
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

std::uint16_t PortBox::PortNumber() const {
    const PortChoice choice = Choice();
    if (choice.index < kFixedPorts) {
        return static_cast<std::uint16_t>(choice.index + 1);
    }
    return RegisterPortDevice(QFile::encodeName(choice.device).toStdString());
}

void PortBox::RefreshDevices() {
    const PortChoice current = Choice();
    QStringList devices = devices_();
    // A chosen device that has gone stays in the box, so the choice does not change under
    // the user; opening it then says why it failed.
    if (!current.device.isEmpty() && !devices.contains(current.device)) {
        devices << current.device;
    }
    const QSignalBlocker quiet(this);
    // COM1 to COM4 say which device the port table gives them.
    for (int index = 0; index < kFixedPorts; ++index) {
        const std::string device = PortDevice(static_cast<std::uint16_t>(index + 1));
        setItemData(index, QFile::decodeName(device.c_str()), Qt::ToolTipRole);
    }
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
