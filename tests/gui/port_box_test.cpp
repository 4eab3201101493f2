// The port box: which devices it lists after COM1 to COM4, and which entry a stored choice
// selects.
#include <QTest>

#include "gui/port_box.h"
#include "link/port_table.h"

using vs::gui::PortBox;
using vs::gui::PortBoxDevices;
using vs::gui::PortChoice;

class PortBoxTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The box lists what the shared lister finds, on-board ports included: an adapter with a
    // by-id name once, by that name, first; the others by their device names in the lister's
    // order.
    void ListsAdaptersByIdThenTheRest() {
        const auto port = [](const char* device, const char* byId = "") {
            vs::SerialPortInfo info;
            info.device = device;
            info.byId = byId;
            return info;
        };
        const char* byId = "/dev/serial/by-id/usb-FTDI_A50285BI-if00-port0";
        const std::vector<vs::SerialPortInfo> ports{
            port("/dev/ttyACM0"), port("/dev/ttyS0"), port("/dev/ttyUSB0"),
            port("/dev/ttyUSB2", byId), port("/dev/ttyUSB10")};
        const QStringList expected{QString::fromLatin1(byId), QStringLiteral("/dev/ttyACM0"),
                                   QStringLiteral("/dev/ttyS0"), QStringLiteral("/dev/ttyUSB0"),
                                   QStringLiteral("/dev/ttyUSB10")};
        QCOMPARE(PortBoxDevices(ports), expected);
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
