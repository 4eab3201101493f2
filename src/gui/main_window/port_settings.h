// The per-user settings of the main window: the port chosen last, under company "Corvane",
// application "Vaultscan", section "ComSettings", value "Port" (the zero-based index of the
// port box), plus "Device" for a choice after COM4, which names a device path rather than a
// fixed entry. Group "PortTable" may map "COM1" to "COM4" onto device paths.
#pragma once

#include <memory>

#include <QSettings>
#include <QString>

#include "link/port_directory.h"

namespace vs::gui {

inline constexpr const char* kCompanyKey = "Corvane";
inline constexpr const char* kApplicationKey = "Vaultscan";

std::unique_ptr<QSettings> OpenSettings();

struct PortChoice {
    int index = 0;   // port box selection; -1 selects nothing
    QString device;  // the device of an entry after COM4, else empty
};

// "Port" as stored, 0 when absent; not validated (a value outside the box selects nothing).
PortChoice LoadPortChoice(QSettings& settings);
void StorePortChoice(QSettings& settings, const PortChoice& choice);

// Points each COMn named in group "PortTable" at its device path in `devices`.
void ApplyPortTable(QSettings& settings, PortDirectory& devices);

}  // namespace vs::gui
