// A one-line label that gives way when the window is narrow: it takes the width it is given
// (down to a few characters), shortens its text with "..." to fit, and shows the whole text
// as its tooltip.
#pragma once

#include <QLabel>

namespace vs::gui {

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    void SetText(const QString& text);
    QSize minimumSizeHint() const override;

protected:
    static constexpr int kCharactersKept = 10;
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace vs::gui
