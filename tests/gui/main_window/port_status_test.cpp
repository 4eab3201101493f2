// The line beside the port box: what a trial open of the chosen device says, on a real
// pseudo-terminal, a missing device, a file that is no terminal and a device another program
// has locked; and the words for a refused permission, which name the device's own group.
#include <fcntl.h>
#include <pty.h>
#include <sys/file.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "gui/main_window/port_status.h"
#include "link/port_directory.h"
#include "support/unprivileged.h"

using vs::OpenFailure;
using vs::PortOpenError;
using vs::gui::CheckPortStatus;
using vs::gui::PortStatusText;

class PortStatusTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void TrialOpens() {
        int controller = -1;
        int terminal = -1;
        char name[256] = {};
        QVERIFY(::openpty(&controller, &terminal, name, nullptr, nullptr) == 0);
        vs::PortDirectory devices;
        const auto status = [&devices](const std::string& device) {
            return CheckPortStatus(devices, devices.Register(device));
        };
        QCOMPARE(status(name), QStringLiteral("ready"));

        // Another program holds the lock a run would take.
        const int other = ::open(name, O_RDWR | O_NOCTTY);
        QVERIFY(other >= 0);
        QVERIFY(::flock(other, LOCK_EX | LOCK_NB) == 0);
        QCOMPARE(status(name), QStringLiteral("in use by another program"));
        ::close(other);
        QCOMPARE(status(name), QStringLiteral("ready"));
        ::close(terminal);
        ::close(controller);

        QTemporaryDir folder;
        const QString plain = folder.filePath(QStringLiteral("not-a-port"));
        QVERIFY(QFile(plain).open(QIODevice::WriteOnly));
        QCOMPARE(status(QFile::encodeName(plain).toStdString()),
                 QStringLiteral("not a serial device"));
        QCOMPARE(status("/dev/vaultscan-test-missing"),
                 QStringLiteral("not connected — is the adapter plugged in?"));
        QCOMPARE(CheckPortStatus(devices, 0), QStringLiteral("no port chosen"));

        // A device this user may not open, tried by a user to whom permissions apply.
        const QString locked = folder.filePath(QStringLiteral("locked"));
        QVERIFY(QFile(locked).open(QIODevice::WriteOnly));
        QVERIFY(QFile::setPermissions(locked, {}));
        QVERIFY(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                         QFile::ExeOwner | QFile::ExeOther));
        const std::string device = QFile::encodeName(locked).toStdString();
        const std::optional<std::string> seen =
            vs::test::RunUnprivileged([&] { return status(device).toStdString(); });
        if (!seen) {
            QSKIP("no unprivileged user to try the device as");
        }
        QCOMPARE(QString::fromStdString(*seen),
                 QStringLiteral("permission denied — add yourself to the group dialout"));
    }

    void PermissionNamesTheGroupToJoin_data() {
        QTest::addColumn<QString>("ownerGroup");
        QTest::addColumn<QString>("text");
        QTest::newRow("the device's group") << "uucp"
                                            << "permission denied — add yourself to the group uucp";
        QTest::newRow("root alone: the usual group")
            << "root"
            << "permission denied — add yourself to the group dialout";
    }
    void PermissionNamesTheGroupToJoin() {
        QFETCH(QString, ownerGroup);
        QFETCH(QString, text);
        PortOpenError refused;
        refused.failure = OpenFailure::kPermissionDenied;
        refused.device = "/dev/ttyUSB0";
        refused.ownerGroup = ownerGroup.toStdString();
        QCOMPARE(PortStatusText(refused), text);
    }
};

QTEST_MAIN(PortStatusTest)
#include "port_status_test.moc"
