// Dialog units: the window layouts are given in units of the dialog font, a quarter of its
// average character width across and an eighth of its height down, so the windows keep
// their arrangement at any font size.
#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

namespace vs::gui {

class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);
    // Base units given directly, in pixels: average character width and character height.
    DialogUnits(int baseX, int baseY) : baseX_(baseX), baseY_(baseY) {}

    int X(int units) const { return units * baseX_ / 4; }
    int Y(int units) const { return units * baseY_ / 8; }
    QSize Size(int width, int height) const { return {X(width), Y(height)}; }
    QRect Rect(int x, int y, int width, int height) const {
        return {X(x), Y(y), X(width), Y(height)};
    }

private:
    int baseX_;
    int baseY_;
};

}  // namespace vs::gui
