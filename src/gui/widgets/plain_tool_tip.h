// Tooltips for texts that come from a logger, a file name or a sentence of ours: shown as
// typed (a "<b>" in a logger's description stays "<b>"), and wrapped when long instead of
// running across the screen.
#pragma once

#include <QString>
#include <QStringList>

namespace vs::gui {

// One paragraph for each text; empty texts are left out, and no text gives no tooltip.
QString PlainToolTip(const QStringList& paragraphs);

}  // namespace vs::gui
