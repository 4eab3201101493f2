// vaultscan-gui: the desktop application. Without options it opens the main window; with
// files it opens a viewer for each; with --screenshot FILE it gets the archives from the
// configured port once and saves an image of the window (for documentation, run under a
// virtual display).
#include <cstdio>
#include <optional>

#include <QApplication>
#include <QCommandLineParser>
#include <QStringList>

#include "archive/text_encoding.h"
#include "core/time_zone.h"
#include "core/version.h"
#include "gui/main_window/port_settings.h"
#include "gui/main_window/retrieval_app.h"
#include "gui/main_window/viewer_launcher.h"
#include "gui/widgets/app_icons.h"

namespace {

constexpr const char* kProgram = "vaultscan-gui";
constexpr int kExitUsage = 2;  // as the command line's usage errors

// Every option of the program, declared once; a new one is a member here and a line in main.
struct CommandLine {
    CommandLine() {
        parser.setApplicationDescription(QStringLiteral(
            "Gets the archived deployments out of a TOVIK R41 data logger and saves them as "
            ".dtf files.\nThe ports COM1 to COM4 open /dev/ttyS0 to /dev/ttyS3 unless group "
            "[PortTable] of ~/.config/Corvane/Vaultscan.conf names another device, e.g. "
            "COM1=/dev/ttyUSB0."));
        // "-platform offscreen" is one of Qt's options, not six letters of ours.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.addOption(help);
        parser.addOption(version);
        parser.addOption(screenshot);
        parser.addOption(zone);
        parser.addOption(utc);
        parser.addPositionalArgument(QStringLiteral("files"),
                                     QStringLiteral("Archives (.dtf) to view, one window each, "
                                                    "instead of the main window."),
                                     QStringLiteral("[FILE.dtf...]"));
    }

    QCommandLineParser parser;
    const QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Displays help on commandline options.")};
    const QCommandLineOption version{{QStringLiteral("V"), QStringLiteral("version")},
                                     QStringLiteral("Displays version information.")};
    const QCommandLineOption screenshot{
        QStringLiteral("screenshot"),
        QStringLiteral("Get the archives from the selected port, save an image of the window "
                       "to <file> and quit."),
        QStringLiteral("file")};
    const QCommandLineOption zone{
        QStringLiteral("tz"),
        QStringLiteral("The time zone the logger was launched in, an IANA name such as "
                       "Europe/Berlin (default: as last chosen in a viewer, else this "
                       "computer's zone): its clock counts from 1980-01-01 00:00 standard time "
                       "of that zone."),
        QStringLiteral("zone")};
    const QCommandLineOption utc{
        QStringLiteral("utc"),
        QStringLiteral("Show times in UTC instead of the zone's local time.")};
};

// The options the application object takes for itself (Qt's own: -platform, -style, ...).
bool AreQtOptions(const QStringList& names) {
    static const QStringList qtOptions =
        QStringLiteral(
            "platform platformpluginpath platformtheme plugin qmljsdebugger "
            "qwindowgeometry qwindowicon qwindowtitle reverse session display "
            "geometry name title visual ncols cmap nograb dograb sync style "
            "stylesheet widgetcount")
            .split(u' ');
    if (names.isEmpty())
        return false;
    for (const QString& name : names) {
        if (!qtOptions.contains(name))
            return false;
    }
    return true;
}

// The answers that need no window: the help and the version, and their exit status.
std::optional<int> AnswerWithoutWindow(const CommandLine& line) {
    if (line.parser.isSet(line.help)) {
        // Without an application object the parser names no program in its usage line.
        QString text = line.parser.helpText();
        text.replace(QStringLiteral("<executable_name>"), QString::fromLatin1(kProgram));
        std::fputs(qPrintable(text), stdout);
    } else if (line.parser.isSet(line.version)) {
        std::printf("%s\n", vs::VersionLine(kProgram).c_str());
    } else {
        return std::nullopt;
    }
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

// An unknown --tz is refused before anything is read in it.
std::optional<int> RefuseUnknownZone(const CommandLine& line) {
    const QString zone = line.parser.value(line.zone);
    if (!line.parser.isSet(line.zone) || vs::IsKnownTimeZone(zone.toStdString()))
        return std::nullopt;
    std::fprintf(stderr, "%s: %s\n", kProgram,
                 vs::PrintableText(vs::UnknownTimeZoneText(zone.toStdString())).c_str());
    return kExitUsage;
}

int UsageError(const CommandLine& line) {
    std::fprintf(stderr, "%s: %s\nRun with --help for more information.\n", kProgram,
                 qPrintable(line.parser.errorText()));
    return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    // The options are read before the application object exists, so that --help and
    // --version answer on a machine without a display.
    CommandLine line;
    QStringList arguments{QString::fromLatin1(kProgram)};
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const bool parsed = line.parser.parse(arguments);
    if (!parsed && !AreQtOptions(line.parser.unknownOptionNames()))
        return UsageError(line);
    if (parsed) {
        if (const std::optional<int> status = AnswerWithoutWindow(line))
            return *status;
        if (const std::optional<int> status = RefuseUnknownZone(line))
            return *status;
    }

    QApplication application(argc, argv);
    // The application object has taken Qt's own options out of the arguments by now.
    if (!parsed) {
        if (!line.parser.parse(QApplication::arguments()))
            return UsageError(line);
        if (const std::optional<int> status = AnswerWithoutWindow(line))
            return *status;
        if (const std::optional<int> status = RefuseUnknownZone(line))
            return *status;
    }
    QApplication::setOrganizationName(QString::fromLatin1(vs::gui::kCompanyKey));
    QApplication::setApplicationName(QString::fromLatin1(vs::gui::kApplicationKey));
    QApplication::setApplicationVersion(QString::fromStdString(vs::FullVersion()));
    QApplication::setDesktopFileName(QStringLiteral("org.corvane.vaultscan"));
    QApplication::setWindowIcon(vs::gui::ApplicationIcon());

    if (const std::string problem = vs::TimeZoneVariableProblem(); !problem.empty())
        std::fprintf(stderr, "vaultscan-gui: %s\n", vs::PrintableText(problem).c_str());
    // The clock to read archives by, before any of them is read: the options' for this run,
    // else the one last chosen in a viewer.
    vs::gui::TimeChoice time = vs::gui::RememberedTimeChoice();
    if (line.parser.isSet(line.zone) || line.parser.isSet(line.utc))
        time = {line.parser.value(line.zone), line.parser.isSet(line.utc)};
    vs::gui::ApplyTimeChoice(time);

    const QStringList files = line.parser.positionalArguments();
    if (!files.isEmpty())
        return vs::gui::RunViewers(files);
    vs::gui::RetrievalApp app;
    if (line.parser.isSet(line.screenshot))
        return app.RunScreenshot(line.parser.value(line.screenshot));
    return app.Run();
}
