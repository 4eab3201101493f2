// The port box: which devices it lists after COM1 to COM4, and which entry a stored choice
// selects.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "gui/port_box.h"
#include "link/comm_port.h"

using vs::gui::PortBox;
using vs::gui::PortChoice;
using vs::gui::SerialDevices;

class PortBoxTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // An adapter with a by-id name is listed once, by that name; the others by their device
    // names in natural order.
    void ListsAdaptersByIdThenTheRest() {
        QTemporaryDir dev;
        QVERIFY(QDir(dev.path()).mkpath(QStringLiteral("serial/by-id")));
        for (const char* name : {"ttyUSB0", "ttyUSB2", "ttyUSB10", "ttyACM0", "ttyS0"}) {
            QFile file(dev.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const QString byId = dev.filePath(QStringLiteral("serial/by-id/usb-FTDI_A50285BI-if00"));
        QVERIFY(QFile::link(QStringLiteral("../../ttyUSB2"), byId));
        QVERIFY(QFile::link(QStringLiteral("../../gone"), byId + QStringLiteral("-dangling")));

        const QStringList expected{byId, dev.filePath(QStringLiteral("ttyUSB0")),
                                   dev.filePath(QStringLiteral("ttyUSB10")),
                                   dev.filePath(QStringLiteral("ttyACM0"))};
        QCOMPARE(SerialDevices(dev.path()), expected);
    }

    void StoredChoiceSelects_data() {
        QTest::addColumn<int>("storedIndex");
        QTest::addColumn<QString>("storedDevice");
        QTest::addColumn<int>("selected");
        QTest::newRow("COM1") << 0 << "" << 0;
        QTest::newRow("COM4") << 3 << "" << 3;
        QTest::newRow("out of range") << 7 << "" << -1;
        QTest::newRow("negative") << -1 << "" << -1;
        QTest::newRow("a listed device, wherever it is now") << 9 << "/dev/ttyUSB1" << 5;
        QTest::newRow("a device no longer there") << 4 << "/dev/ttyACM3" << -1;
    }
    void StoredChoiceSelects() {
        QFETCH(int, storedIndex);
        QFETCH(QString, storedDevice);
        QFETCH(int, selected);
        PortBox box(nullptr, [] {
            return QStringList{QStringLiteral("/dev/ttyUSB0"), QStringLiteral("/dev/ttyUSB1")};
        });
        QCOMPARE(box.itemText(0), QStringLiteral("COM1"));
        QCOMPARE(box.itemText(3), QStringLiteral("COM4"));
        box.Select(PortChoice{storedIndex, storedDevice});
        QCOMPARE(box.currentIndex(), selected);
        QCOMPARE(box.Choice().index, selected);
    }

    // COMn is port number n, nothing selected is 0 (no port), a device gets a number of its
    // own in the port table.
    void PortNumbers() {
        PortBox box(nullptr, [] { return QStringList{QStringLiteral("/dev/pts/77")}; });
        box.setCurrentIndex(2);
        QCOMPARE(box.PortNumber(), std::uint16_t{3});
        box.setCurrentIndex(-1);
        QCOMPARE(box.PortNumber(), std::uint16_t{0});
        box.setCurrentIndex(4);
        const std::uint16_t number = box.PortNumber();
        QVERIFY(number >= 10);
        QCOMPARE(QString::fromStdString(vs::PortDevice(number)), QStringLiteral("/dev/pts/77"));
        QCOMPARE(box.Choice().device, QStringLiteral("/dev/pts/77"));
    }
};

QTEST_MAIN(PortBoxTest)
#include "port_box_test.moc"
