// Texts that come from the logger or the workflow core are bytes, one character each (the
// logger's texts are single-byte); they are shown as Latin-1 so that no byte is dropped or
// turns a text invalid.
#pragma once

#include <string>

#include <QString>

namespace vs::gui {

inline QString FromLogger(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace vs::gui
