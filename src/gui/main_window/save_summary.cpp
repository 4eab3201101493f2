/*
 * Turns the outcome of a save command into the line shown under the archive list. The commands
 * fill a SaveReport as they go through the rows, and SaveSummary reads it once at the end, so a
 * run cut short by a write error is worded the same way. The text is built in a fixed order: files
 * saved, files already there, new names, then rows not saved grouped by reason.
 */
#include "gui/main_window/save_summary.h"

#include <QFileInfo>

namespace vs::gui {

namespace {

constexpr int kNamesShown = 3;

// The folder all the files are in, or nothing when they are spread over several.
QString CommonFolder(const QStringList& paths) {
    // Stays empty for an empty list too, so callers read an empty result as "show full paths".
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
    // Five paths give the first three and "and 2 more"; the count in the sentence before them
    // stays the full one.
    for (int i = 0; i < paths.size() && i < kNamesShown; ++i) {
        names << (inOneFolder ? QFileInfo(paths[i]).fileName() : paths[i]);
    }
    QString text = names.join(QStringLiteral(", "));
    if (paths.size() > kNamesShown) {
        text += QStringLiteral(" and %1 more").arg(paths.size() - kNamesShown);
    }
    return text;
}

// "row 4", "rows 7 and 8", "rows 1, 2 and 5", counted from 1.
QString RowNames(const std::vector<int>& rows) {
    QString text = rows.size() == 1 ? QStringLiteral("row ") : QStringLiteral("rows ");
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) {
            text += i + 1 == rows.size() ? QStringLiteral(" and ") : QStringLiteral(", ");
        }
        text += QString::number(rows[i] + 1);
    }
    return text;
}

// "a.dtf", "a.dtf and b.dtf", "a.dtf, b.dtf and c.dtf".
QString FileNames(const QStringList& paths) {
    QStringList names;
    for (const QString& path : paths) {
        names << QFileInfo(path).fileName();
    }
    // Also keeps takeLast() below from running on an empty list.
    if (names.size() < 2) {
        return names.join(QString());
    }
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

}  // namespace

void SaveReport::NotSaved(int row, const QString& why) {
    // Reasons are matched by their exact text and keep the order in which they first came up; rows
    // keep the order of the calls.
    for (auto& [reason, rows] : notSaved) {
        if (reason == why) {
            rows.push_back(row);
            return;
        }
    }
    notSaved.push_back({why, {row}});
}

QString SaveSummary(const SaveReport& report) {
    const QStringList& saved = report.saved;
    const QStringList& unchanged = report.unchanged;
    QString text;
    if (saved.isEmpty() && unchanged.isEmpty()) {
        text = QStringLiteral("No archive saved");
    } else {
        // Both lists count, because the folder is named once for the whole sentence: "Saved 2
        // archives in /d: a, b; c was already there".
        const QString folder = CommonFolder(saved + unchanged);
        const bool inOneFolder = !folder.isEmpty();
        const QString where = inOneFolder ? QStringLiteral(" in ") + folder : QString();
        if (saved.size() == 1) {
            text = QStringLiteral("Saved ") + Names(saved, inOneFolder) + where;
        } else if (!saved.isEmpty()) {
            // The number is filled in before the folder is appended, so a "%1" in a folder's name
            // stays as it is.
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
    }
    text += u'.';
    // These files are also in the saved or unchanged list; here every one is named, without the
    // limit of three.
    if (!report.renamed.isEmpty()) {
        text += u' ' + FileNames(report.renamed) +
                (report.renamed.size() == 1
                     ? QStringLiteral(" took a new name: a different file already had that name.")
                     : QStringLiteral(" took new names: a different file already had each name."));
    }
    if (!report.notSaved.empty()) {
        QStringList groups;
        for (const auto& [why, rows] : report.notSaved) {
            groups << RowNames(rows) + QStringLiteral(" (") + why + u')';
        }
        text += QStringLiteral(" Not saved: ") + groups.join(QStringLiteral("; ")) + u'.';
    }
    return text;
}

}  // namespace vs::gui
