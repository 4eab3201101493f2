#include "gui/widgets/dialog_units.h"

#include <QFontMetrics>

namespace vs::gui {

namespace {
// The average width is taken over the 52 letters and rounded, which is how dialog units have
// always been derived from a dialog's font.
constexpr const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
}  // namespace

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    baseX_ = (metrics.horizontalAdvance(QString::fromLatin1(kAlphabet)) / 26 + 1) / 2;
    baseY_ = metrics.height();
}

}  // namespace vs::gui
