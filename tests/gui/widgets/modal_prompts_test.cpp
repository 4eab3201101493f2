// The message boxes break their lines between words only: a path in an error stays whole on
// its line, and reads as it was written.
#include <QLabel>
#include <QMessageBox>
#include <QTest>

#include "gui/widgets/modal_prompts.h"

using namespace vs::gui;

class ModalPromptsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void PathsAreNotBrokenAcrossLines() {
        const QString path =
            QStringLiteral("/home/technician/field-data/north-weir-lake/site5/41000123-12.dtf");
        const QString text = QStringLiteral("Access to ") + path + QStringLiteral(" was denied.");
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Vaultscan"), text, QMessageBox::Ok);
        box.setInformativeText(QStringLiteral("no such device: /dev/serial/by-id/usb-x-port0"));
        KeepWordsWhole(box);
        auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        QVERIFY(label != nullptr);
        label->setWordWrap(true);
        // The narrowest the text can be laid out is the path's width: nothing inside it may
        // start a new line.
        QVERIFY2(label->minimumSizeHint().width() >= label->fontMetrics().horizontalAdvance(path),
                 qPrintable(QString::number(label->minimumSizeHint().width())));
        QString shown = box.text();
        shown.remove(QChar(0x2060));
        QCOMPARE(shown, text);
        QString informative = box.informativeText();
        informative.remove(QChar(0x2060));
        QCOMPARE(informative, QStringLiteral("no such device: /dev/serial/by-id/usb-x-port0"));
        QCOMPARE(box.textFormat(), Qt::PlainText);
        QCOMPARE(UnbrokenWords(QStringLiteral("a b\nc")), QStringLiteral("a b\nc"));
    }
};

QTEST_MAIN(ModalPromptsTest)
#include "modal_prompts_test.moc"
