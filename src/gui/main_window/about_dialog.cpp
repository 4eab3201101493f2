/*
 * Lays out a small modal box by hand: positions are given in dialog units and converted through
 * the dialog's own font, so the box grows and shrinks with the text.
 */
#include "gui/main_window/about_dialog.h"

#include <QLabel>
#include <QPushButton>

#include "core/version.h"
#include "gui/widgets/app_icons.h"
#include "gui/widgets/dialog_units.h"

namespace vs::gui {

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About Datrek"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    const DialogUnits units(font());
    setFixedSize(units.Size(217, 65));

    // Only the icon's position follows the font; its size stays 32 by 32 pixels, matching the
    // pixmap requested. The dialog, as parent, deletes it.
    auto* icon = new QLabel(this);
    icon->setPixmap(ApplicationIcon().pixmap(32, 32));
    icon->move(units.X(11), units.Y(17));
    icon->resize(32, 32);

    auto* text = new QLabel(QStringLiteral("Vaultscan\nVersion %1")
                                .arg(QString::fromStdString(std::string(vs::ProductVersion()))),
                            this);
    text->setGeometry(units.Rect(40, 10, 119, 17));

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setGeometry(units.Rect(178, 7, 32, 14));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace vs::gui
