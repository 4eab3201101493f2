// The status line after a save command: what was saved, and where.
#pragma once

#include <QString>
#include <QStringList>

namespace vs::gui {

// `saved` and `unchanged` are full paths: files written, and files that already held the
// archive and were left alone. "Saved 2 archives in /data: a.dtf, b.dtf." and the like.
QString SaveSummary(const QStringList& saved, const QStringList& unchanged);

}  // namespace vs::gui
