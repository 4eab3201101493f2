// vaultscan-gui: the desktop application. Without options it opens the main window; with
// files it opens a viewer for each; with --screenshot FILE it gets the archives from the
// configured port once and saves an image of the window (for documentation, run under a
// virtual display).
#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>

#include "archive/text_encoding.h"
#include "core/time_zone.h"
#include "core/version.h"
#include "gui/main_window/port_settings.h"
#include "gui/main_window/retrieval_app.h"
#include "gui/main_window/viewer_launcher.h"
#include "gui/widgets/app_icons.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QString::fromLatin1(vs::gui::kCompanyKey));
    QApplication::setApplicationName(QString::fromLatin1(vs::gui::kApplicationKey));
    QApplication::setApplicationVersion(QString::fromStdString(vs::FullVersion()));
    QApplication::setDesktopFileName(QStringLiteral("vaultscan"));
    QApplication::setWindowIcon(vs::gui::ApplicationIcon());

    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral(
        "Gets the archived deployments out of a TOVIK R41 data logger and saves them as .dtf "
        "files.\nThe ports COM1 to COM4 open /dev/ttyS0 to /dev/ttyS3 unless group "
        "[PortTable] of ~/.config/Corvane/Vaultscan.conf names another device, e.g. "
        "COM1=/dev/ttyUSB0."));
    options.addHelpOption();
    options.addVersionOption();
    const QCommandLineOption screenshot(
        QStringLiteral("screenshot"),
        QStringLiteral("Get the archives from the selected port, save an image of the window "
                       "to <file> and quit."),
        QStringLiteral("file"));
    options.addOption(screenshot);
    options.addPositionalArgument(QStringLiteral("files"),
                                  QStringLiteral("Archives (.dtf) to view, one window each, "
                                                 "instead of the main window."),
                                  QStringLiteral("[FILE.dtf...]"));
    options.process(application);
    if (const std::string problem = vs::TimeZoneVariableProblem(); !problem.empty())
        std::fprintf(stderr, "vaultscan-gui: %s\n", vs::PrintableText(problem).c_str());
    if (!options.positionalArguments().isEmpty()) {
        return vs::gui::RunViewers(options.positionalArguments());
    }

    vs::gui::RetrievalApp app;
    if (options.isSet(screenshot)) {
        return app.RunScreenshot(options.value(screenshot));
    }
    return app.Run();
}
