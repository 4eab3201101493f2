// The line beside the port box that says, before a run, whether the chosen port can be
// opened: "ready", or what stands in the way and what to do about it.
#pragma once

#include <cstdint>

#include <QString>

#include "link/open_error.h"
#include "link/port_directory.h"

namespace vs::gui {

// The words for the outcome of a trial open (kNone: "ready").
QString PortStatusText(const PortOpenError& outcome);

// Tries the device `devices` give port number `port` (0: none chosen) and says how it went.
// Opens and closes the device at once; never call it while a run holds the port.
QString CheckPortStatus(const PortDirectory& devices, std::uint16_t port);

}  // namespace vs::gui
