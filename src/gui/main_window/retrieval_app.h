// The application's start-up: the settings (the port table and the port chosen last), the
// main window run modally, the process ending when it closes. The screenshot run instead
// shows the window, gets the archives once and saves an image of the window.
#pragma once

#include <QString>

#include "gui/main_window/port_settings.h"
#include "link/port_factory.h"

namespace vs::gui {

class RetrievalApp {
public:
    // Reads the settings; call once a QApplication exists.
    RetrievalApp();

    int PortIndex() const { return port_.index; }
    // The serial ports, their directory set up from the settings' port table.
    const PortFactory& Ports() const { return ports_; }

    // Runs the main window until it closes; the exit status of the process.
    int Run();
    // Gets the archives from the configured port, then writes an image of the main window to
    // `file`; 0 when the run and the writing succeeded.
    int RunScreenshot(const QString& file);

private:
    PortFactory ports_;
    PortChoice port_;
};

}  // namespace vs::gui
