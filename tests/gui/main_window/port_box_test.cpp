// The port box: which devices it lists after COM1 to COM4 and under which names, which entry
// a stored choice selects, what a typed path means, and how the list follows devices coming
// and going.
#include <memory>

#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "gui/main_window/port_box.h"

using vs::SerialPortInfo;
using vs::gui::PortBox;
using vs::gui::PortBoxEntries;
using vs::gui::PortChoice;
using vs::gui::ShortenInMiddle;

namespace {

SerialPortInfo Port(const char* device, const char* byId = "") {
    SerialPortInfo info;
    info.device = device;
    info.byId = byId;
    return info;
}

PortBox::DeviceLister Listing(std::vector<SerialPortInfo> ports) {
    return [ports] { return ports; };
}

}  // namespace

class PortBoxTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Everything the shared lister finds, on-board ports included: adapters by their stable
    // name first, then the rest by device path. Two adapters of one make, whose names differ
    // only in the serial number in the middle, still read differently; the tooltip is the
    // full path and the device behind it.
    void ListsEveryDeviceUnderNamesThatDiffer() {
        const char* first = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
        const char* second = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BJ-if00-port0";
        const auto entries = PortBoxEntries(
            {Port("/dev/ttyS0"), Port("/dev/ttyUSB0", first), Port("/dev/ttyUSB1", second)});
        QCOMPARE(entries.size(), std::size_t{3});
        QCOMPARE(entries[0].device, QString::fromLatin1(first));
        QCOMPARE(entries[1].device, QString::fromLatin1(second));
        QCOMPARE(entries[2].device, QStringLiteral("/dev/ttyS0"));
        QCOMPARE(entries[2].text, QStringLiteral("/dev/ttyS0"));
        QVERIFY(entries[0].text != entries[1].text);
        const QStringList devices{QStringLiteral("/dev/ttyUSB0"), QStringLiteral("/dev/ttyUSB1")};
        for (int i = 0; i < 2; ++i) {
            QVERIFY2(entries[i].text.size() < QString::fromLatin1(first).size(),
                     qPrintable(entries[i].text));
            QVERIFY(entries[i].toolTip.contains(entries[i].device));
            QVERIFY(entries[i].toolTip.contains(devices[i]));
        }
    }

    void ShortensInTheMiddle_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("shortened");
        QTest::newRow("fits") << "usb-FTDI" << 10 << "usb-FTDI";
        QTest::newRow("exactly the limit") << "0123456789" << 10 << "0123456789";
        QTest::newRow("one over") << "0123456789A" << 10 << "0123...89A";
        QTest::newRow("both ends kept")
            << "usb-Prolific_PL2303-if00-port0" << 16 << "usb-Pro...-port0";
    }
    void ShortensInTheMiddle() {
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(QString, shortened);
        QCOMPARE(ShortenInMiddle(text, limit), shortened);
        QVERIFY(ShortenInMiddle(text, limit).size() <= limit);
    }

    void StoredChoiceSelects_data() {
        QTest::addColumn<int>("storedIndex");
        QTest::addColumn<QString>("storedDevice");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("shown");
        QTest::newRow("COM1") << 0 << "" << 0 << "COM1";
        QTest::newRow("COM4") << 3 << "" << 3 << "COM4";
        QTest::newRow("out of range") << 7 << "" << -1 << "";
        QTest::newRow("negative") << -1 << "" << -1 << "";
        QTest::newRow("a listed device, wherever it is now")
            << 9 << "/dev/ttyUSB1" << 5 << "/dev/ttyUSB1";
        QTest::newRow("a device no longer there stays chosen")
            << 4 << "/dev/vaultscan-test-gone" << 6 << "/dev/vaultscan-test-gone (not connected)";
    }
    void StoredChoiceSelects() {
        QFETCH(int, storedIndex);
        QFETCH(QString, storedDevice);
        QFETCH(int, selected);
        QFETCH(QString, shown);
        PortBox box(nullptr, Listing({Port("/dev/ttyUSB0"), Port("/dev/ttyUSB1")}));
        QCOMPARE(box.itemText(0), QStringLiteral("COM1"));
        QCOMPARE(box.itemText(3), QStringLiteral("COM4"));
        box.Select(PortChoice{storedIndex, storedDevice});
        QCOMPARE(box.currentIndex(), selected);
        QCOMPARE(box.currentText(), shown);
        QCOMPARE(box.Choice().index, selected);
        // What is stored at Exit is what was stored before: nothing is forgotten.
        if (selected >= 4) {
            QCOMPARE(box.Choice().device, storedDevice);
        }
    }

    // Typed text is the choice: a path becomes a device of its own (remembered like a listed
    // one), a COM name in any case is that entry, and nothing typed is no port.
    void TypedTextIsTheChoice_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("device");
        QTest::addColumn<int>("number");  // -1: a registered number of 10 or above
        QTest::newRow("a path") << "/dev/pts/77" << 4 << "/dev/pts/77" << -1;
        QTest::newRow("a listed path") << "/dev/ttyUSB0" << 4 << "/dev/ttyUSB0" << -1;
        QTest::newRow("COM3 in lower case") << "com3" << 2 << "" << 3;
        QTest::newRow("nothing") << "" << -1 << "" << 0;
    }
    void TypedTextIsTheChoice() {
        QFETCH(QString, typed);
        QFETCH(int, index);
        QFETCH(QString, device);
        QFETCH(int, number);
        PortBox box(nullptr, Listing({Port("/dev/ttyUSB0")}));
        const vs::PortFactory ports;
        box.SetPorts(ports);
        box.lineEdit()->clear();
        QTest::keyClicks(box.lineEdit(), typed);
        QCOMPARE(box.currentText(), typed);
        QCOMPARE(box.Choice().index, index);
        QCOMPARE(box.Choice().device, device);
        const std::uint16_t opened = box.PortNumber();
        if (number >= 0) {
            QCOMPARE(int{opened}, number);
        } else {
            QVERIFY(opened >= 10);
            QCOMPARE(QString::fromStdString(ports.Directory().Device(opened)), device);
        }
    }

    // A device plugged in shows up without the box being opened; one removed while chosen
    // stays chosen, as not connected; text being typed survives a look at the devices.
    void FollowsDevicesComingAndGoing() {
        QTemporaryDir dev;
        auto ports = std::make_shared<std::vector<SerialPortInfo>>();
        PortBox box(nullptr, [ports] { return *ports; });
        box.WatchFolders({dev.path()});
        QSignalSpy changed(&box, &PortBox::ChoiceChanged);

        const QString adapter = dev.filePath(QStringLiteral("ttyUSB0"));
        ports->push_back(Port(qPrintable(adapter)));
        QVERIFY(QFile(adapter).open(QIODevice::WriteOnly));
        QTRY_COMPARE_WITH_TIMEOUT(box.count(), 5, 5000);
        QCOMPARE(box.itemText(4), adapter);
        QVERIFY(!changed.isEmpty());
        box.setCurrentIndex(4);

        ports->clear();
        QVERIFY(QFile::remove(adapter));
        QTRY_COMPARE_WITH_TIMEOUT(box.currentText(), adapter + QStringLiteral(" (not connected)"),
                                  5000);
        QCOMPARE(box.Choice().device, adapter);

        box.lineEdit()->clear();
        QTest::keyClicks(box.lineEdit(), QStringLiteral("/dev/pt"));
        box.RefreshDevices();
        QCOMPARE(box.currentText(), QStringLiteral("/dev/pt"));
    }
};

QTEST_MAIN(PortBoxTest)
#include "port_box_test.moc"
