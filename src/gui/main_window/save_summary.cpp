#include "gui/main_window/save_summary.h"

#include <QFileInfo>

namespace vs::gui {

namespace {

constexpr int kNamesShown = 3;

// The folder all the files are in, or nothing when they are spread over several.
QString CommonFolder(const QStringList& paths) {
    QString folder;
    for (const QString& path : paths) {
        const QString own = QFileInfo(path).absolutePath();
        if (!folder.isEmpty() && own != folder) {
            return {};
        }
        folder = own;
    }
    return folder;
}

QString Names(const QStringList& paths, bool inOneFolder) {
    QStringList names;
    for (int i = 0; i < paths.size() && i < kNamesShown; ++i) {
        names << (inOneFolder ? QFileInfo(paths[i]).fileName() : paths[i]);
    }
    QString text = names.join(QStringLiteral(", "));
    if (paths.size() > kNamesShown) {
        text += QStringLiteral(" and %1 more").arg(paths.size() - kNamesShown);
    }
    return text;
}

}  // namespace

QString SaveSummary(const QStringList& saved, const QStringList& unchanged) {
    if (saved.isEmpty() && unchanged.isEmpty()) {
        return QStringLiteral("No archive saved.");
    }
    const QString folder = CommonFolder(saved + unchanged);
    const bool inOneFolder = !folder.isEmpty();
    const QString where = inOneFolder ? QStringLiteral(" in ") + folder : QString();
    QString text;
    if (saved.size() == 1) {
        text = QStringLiteral("Saved ") + Names(saved, inOneFolder) + where;
    } else if (!saved.isEmpty()) {
        text = QStringLiteral("Saved %1 archives").arg(saved.size()) + where +
               QStringLiteral(": ") + Names(saved, inOneFolder);
    }
    if (!unchanged.isEmpty()) {
        text += saved.isEmpty() ? QStringLiteral("Nothing new") + where + QStringLiteral(": ")
                                : QStringLiteral("; ");
        text += unchanged.size() == 1
                    ? Names(unchanged, inOneFolder) + QStringLiteral(" was already there")
                    : QStringLiteral("%1 archives were already there: ").arg(unchanged.size()) +
                          Names(unchanged, inOneFolder);
    }
    return text + u'.';
}

}  // namespace vs::gui
