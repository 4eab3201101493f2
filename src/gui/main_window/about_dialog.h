// The about box: the application icon, the name and version, and OK.
#pragma once

#include <QDialog>

namespace vs::gui {

inline constexpr const char* kAboutEntryText = "&About Datrek...";

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);
};

}  // namespace vs::gui
