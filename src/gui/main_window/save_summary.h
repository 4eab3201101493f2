// The status line after a save command: what was saved and where, which file took a new name
// and why, and which rows were not saved and why.
#pragma once

#include <utility>
#include <vector>

#include <QString>
#include <QStringList>

namespace vs::gui {

struct SaveReport {
    QStringList saved;      // full paths of the files written
    QStringList unchanged;  // full paths of files that held the archive already
    QStringList renamed;    // of `saved`: a different file had the name first (NAME-1.dtf)
    // Rows (counted from 0) left unsaved, grouped by why: "Error: 17", "not read", ...
    std::vector<std::pair<QString, std::vector<int>>> notSaved;

    void NotSaved(int row, const QString& why);
};

// "Saved 2 archives in /data: a-1.dtf, b.dtf. a-1.dtf took a new name: a different file
// already had that name. Not saved: row 4 (Error: 17); rows 7 and 8 (not read)." and the
// like. Rows are counted from 1 there, as a person counts them down the list.
QString SaveSummary(const SaveReport& report);

}  // namespace vs::gui
