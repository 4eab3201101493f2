// Texts that come from the logger or the workflow core are bytes. The window shows them as
// the command line and the export do (PrintableText): UTF-8 or Latin-1, every control
// character replaced, so that a description looks the same in the list, the viewer and a
// terminal, and a stray escape or line feed from a file cannot reshape a label.
#pragma once

#include <string>

#include <QString>

#include "archive/text_encoding.h"

namespace vs::gui {

inline QString FromLogger(const std::string& text) {
    return QString::fromStdString(PrintableText(text));
}

}  // namespace vs::gui
