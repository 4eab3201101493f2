// Texts that come from the logger or the workflow core are bytes. They are read the way the
// command line and the export read them (TextToUtf8), so that a description looks the same
// in the window, in a proposed file name and in an exported file.
#pragma once

#include <string>

#include <QString>

#include "archive/text_encoding.h"

namespace vs::gui {

inline QString FromLogger(const std::string& text) {
    return QString::fromStdString(TextToUtf8(text));
}

}  // namespace vs::gui
