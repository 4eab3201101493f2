/*
 * Reads and writes the port choice in QSettings and applies the user's device paths for the COM
 * ports to a PortDirectory. Callers pass in the settings object, normally from OpenSettings.
 */
#include "gui/main_window/port_settings.h"

#include <QFile>

namespace vs::gui {

namespace {
constexpr const char* kPortKey = "ComSettings/Port";
constexpr const char* kDeviceKey = "ComSettings/Device";
constexpr int kTablePorts = 4;
}  // namespace

std::unique_ptr<QSettings> OpenSettings() {
    return std::make_unique<QSettings>(QString::fromLatin1(kCompanyKey),
                                       QString::fromLatin1(kApplicationKey));
}

// A missing or non-numeric index becomes 0, the first port; a missing device becomes an empty
// string.
PortChoice LoadPortChoice(QSettings& settings) {
    PortChoice choice;
    choice.index = settings.value(QString::fromLatin1(kPortKey), 0).toInt();
    choice.device = settings.value(QString::fromLatin1(kDeviceKey)).toString();
    return choice;
}

void StorePortChoice(QSettings& settings, const PortChoice& choice) {
    settings.setValue(QString::fromLatin1(kPortKey), choice.index);
    // The old device is removed, so that it cannot be loaded beside a fixed port chosen later.
    if (choice.device.isEmpty()) {
        settings.remove(QString::fromLatin1(kDeviceKey));
    } else {
        settings.setValue(QString::fromLatin1(kDeviceKey), choice.device);
    }
    settings.sync();
}

void ApplyPortTable(QSettings& settings, PortDirectory& devices) {
    settings.beginGroup(QStringLiteral("PortTable"));
    for (int port = 1; port <= kTablePorts; ++port) {
        const QString device = settings.value(QStringLiteral("COM%1").arg(port)).toString();
        // A port without an entry keeps the device the directory already gives it.
        if (!device.isEmpty()) {
            devices.SetDevice(static_cast<std::uint16_t>(port),
                              QFile::encodeName(device).toStdString());
        }
    }
    settings.endGroup();
}

}  // namespace vs::gui
