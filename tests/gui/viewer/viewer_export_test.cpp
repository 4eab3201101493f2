// What the viewer writes goes where `vaultscan export` would put it: an export or a plot onto
// the archive being viewed, or onto any other archive, is refused with the command's own
// words, and the archive stays as it was.
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "gui/viewer/archive_viewer.h"
#include "support/file_contents.h"
#include "support/image_fixtures.h"

using namespace vs;
using namespace vs::gui;
using namespace vs::test;

namespace {

// A file that cannot be opened reads as empty, so a vanished archive differs from the bytes noted
// earlier.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What `vaultscan export ARCHIVE -o OUTPUT` says on stderr, without its "vaultscan: ".
QString CommandRefusal(const QString& archive, const QString& output) {
    QProcess tool;
    tool.start(QStringLiteral(VAULTSCAN_BIN_DIR "/vaultscan"),
               {QStringLiteral("export"), archive, QStringLiteral("-o"), output});
    // Only exit code 4 counts as the refusal. A timeout or any other code returns "exit N", which
    // cannot match the viewer's text and puts the code into the failure message.
    if (!tool.waitForFinished(20000) || tool.exitCode() != 4)
        return QStringLiteral("exit %1").arg(tool.exitCode());
    return QString::fromUtf8(tool.readAllStandardError())
        .trimmed()
        .remove(QStringLiteral("vaultscan: "));
}

}  // namespace

class ViewerExportTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The same file by name, the same file through a link, and a different archive: comparing
    // paths as text would catch only the first.
    void ExportOntoAnArchiveIsRefusedAsTheCommandRefusesIt_data() {
        QTest::addColumn<QString>("output");
        QTest::newRow("the archive itself") << QStringLiteral("lake.dtf");
        QTest::newRow("a link to it") << QStringLiteral("link.dtf");
        QTest::newRow("another archive") << QStringLiteral("other.dtf");
    }
    void ExportOntoAnArchiveIsRefusedAsTheCommandRefusesIt() {
        QFETCH(QString, output);
        QTemporaryDir folder;
        const QString lake = folder.filePath(QStringLiteral("lake.dtf"));
        const QString other = folder.filePath(QStringLiteral("other.dtf"));
        const BuiltArchive built = BuildArchive(CyclePlan(8192));
        QVERIFY(WriteBytes(lake.toStdString(), built.File()));
        // Ten samples instead of a full memory, so the two archives have different contents.
        QVERIFY(WriteBytes(other.toStdString(), BuildArchive(CyclePlan(8192, 10)).File()));
        QVERIFY(QFile::link(lake, folder.filePath(QStringLiteral("link.dtf"))));
        // Noted before the viewer tries to write, for the comparison at the end.
        const QByteArray lakeBytes = ReadAll(lake);
        const QByteArray otherBytes = ReadAll(other);

        ArchiveViewer viewer(LoadBuilt(built), lake);
        viewer.setAttribute(Qt::WA_DeleteOnClose, false);
        const QString target = folder.filePath(output);
        const QString refusal = viewer.ExportCsvTo(target);
        QVERIFY(!refusal.isEmpty());
        QVERIFY2(refusal.contains(QStringLiteral("archive")), qPrintable(refusal));
        // The plot goes through the same check and has to be refused in the same words, though the
        // target's extension is no picture format.
        QCOMPARE(viewer.SavePlotTo(target), refusal);
        // The comparison with the command runs only where the tool has been built.
        if (QFile::exists(QStringLiteral(VAULTSCAN_BIN_DIR "/vaultscan")))
            QCOMPARE(refusal, CommandRefusal(lake, target));

        QCOMPARE(ReadAll(lake), lakeBytes);
        QCOMPARE(ReadAll(other), otherBytes);
        // The link must still be a link: writing by replacing the target would leave an ordinary
        // file in its place.
        QVERIFY(QFileInfo(folder.filePath(QStringLiteral("link.dtf"))).isSymLink());
    }
};

QTEST_MAIN(ViewerExportTest)
#include "viewer_export_test.moc"
