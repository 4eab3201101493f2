// What the main window remembers beside the port, in the same settings file: its size, the
// widths the user gave the list's columns (the last one takes what is left), the folder
// archives were last saved in, and the archive library's file when it is not the default.
#pragma once

#include <QList>
#include <QSettings>
#include <QSize>
#include <QString>

namespace vs::gui {

struct WindowLayout {
    QSize size;               // invalid when none is stored
    QList<int> columnWidths;  // the columns before the last; empty when none is stored
};

WindowLayout LoadWindowLayout(QSettings& settings);
void StoreWindowLayout(QSettings& settings, const WindowLayout& layout);

// Empty when nothing was saved yet.
QString LoadSaveFolder(QSettings& settings);
void StoreSaveFolder(QSettings& settings, const QString& folder);

// The archive library's file the user chose; empty for the default place.
QString LoadLibraryPath(QSettings& settings);
void StoreLibraryPath(QSettings& settings, const QString& path);

}  // namespace vs::gui
