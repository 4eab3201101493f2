// Writes one of the application's pictures as a PNG file, for installing the icon with the
// desktop entry: render_icon FILE SIZE [archive]. "archive" picks the list rows' picture.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gui/widgets/app_icons.h"

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4 || (argc == 4 && std::strcmp(argv[3], "archive") != 0)) {
        std::fprintf(stderr, "usage: render_icon FILE SIZE [archive]\n");
        return 2;
    }
    const int size = std::atoi(argv[2]);
    if (size < 16 || size > 1024) {
        std::fprintf(stderr, "render_icon: size must be 16 to 1024\n");
        return 2;
    }
    const QImage image =
        argc == 4 ? vs::gui::DrawArchiveIcon(size) : vs::gui::DrawApplicationIcon(size);
    if (!image.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "render_icon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
