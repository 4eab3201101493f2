// The two pictures of the application, drawn in code so that nothing beyond Qt's core image
// support is needed: the application icon (three stacked white pages, the front one bearing
// a dark blue capital A) and the archive icon shown at the left of every list row (one white
// page with a folded top-left corner bearing a black capital A), which a row whose archive is
// saved shows with a green tick.
#pragma once

#include <QIcon>
#include <QImage>

namespace vs::gui {

// Square images of `size` pixels on a transparent background; they need no QGuiApplication.
QImage DrawApplicationIcon(int size);
QImage DrawArchiveIcon(int size);
QImage DrawSavedArchiveIcon(int size);

// The icons at the sizes desktops ask for.
QIcon ApplicationIcon();
QIcon ArchiveIcon();
QIcon SavedArchiveIcon();

}  // namespace vs::gui
