/*
 * Reads and writes the window's layout and the last used paths under fixed keys. Each store ends
 * in sync, so the values are written out at once rather than at some later moment.
 */
#include "gui/widgets/window_settings.h"

#include <QVariantList>

namespace vs::gui {

namespace {
const QString kSizeKey = QStringLiteral("Window/Size");
const QString kColumnsKey = QStringLiteral("Window/ColumnWidths");
const QString kSaveFolderKey = QStringLiteral("Save/Folder");
const QString kLibraryKey = QStringLiteral("Library/Path");
}  // namespace

WindowLayout LoadWindowLayout(QSettings& settings) {
    WindowLayout layout;
    // A missing key gives an invalid QSize, which tells the caller that no size was stored.
    layout.size = settings.value(kSizeKey).toSize();
    for (const QVariant& width : settings.value(kColumnsKey).toList()) {
        bool number = false;
        const int value = width.toInt(&number);
        // The widths count only as a whole: 120, 80, 0 yields an empty list, not the first two, so
        // no column gets a width from a damaged entry.
        if (!number || value <= 0) {
            layout.columnWidths.clear();  // a hand-edited value that means nothing
            break;
        }
        layout.columnWidths << value;
    }
    return layout;
}

void StoreWindowLayout(QSettings& settings, const WindowLayout& layout) {
    settings.setValue(kSizeKey, layout.size);
    QVariantList widths;
    for (const int width : layout.columnWidths) {
        widths << width;
    }
    settings.setValue(kColumnsKey, widths);
    settings.sync();
}

QString LoadSaveFolder(QSettings& settings) {
    return settings.value(kSaveFolderKey).toString();
}

void StoreSaveFolder(QSettings& settings, const QString& folder) {
    settings.setValue(kSaveFolderKey, folder);
    settings.sync();
}

QString LoadLibraryPath(QSettings& settings) {
    return settings.value(kLibraryKey).toString();
}

void StoreLibraryPath(QSettings& settings, const QString& path) {
    // An empty path removes the key, and LoadLibraryPath then returns an empty string again.
    if (path.isEmpty()) {
        settings.remove(kLibraryKey);
    } else {
        settings.setValue(kLibraryKey, path);
    }
    settings.sync();
}

}  // namespace vs::gui
