/*
 * Formats sample times and measured values for display, replacing what cannot be shown with a
 * fixed text.
 */
#include "gui/viewer/viewer_texts.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "archive/value_text.h"

namespace vs::gui {

QString SampleTimeText(double seconds, TimeBase base) {
    // Rounding down keeps the remainder from 0 up to 1 even before the epoch: -0.5 gives whole -1
    // and remainder 0.5, hence ".5".
    const double whole = std::floor(seconds);
    std::tm civil{};
    if (!std::isfinite(seconds) || !CivilTime(static_cast<std::time_t>(whole), base, civil))
        return QString::fromLatin1(kOutOfRangeTime);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d%s", civil.tm_year + 1900,
                  civil.tm_mon + 1, civil.tm_mday, civil.tm_hour, civil.tm_min, civil.tm_sec,
                  seconds - whole >= 0.25 ? ".5" : "");
    return QString::fromLatin1(text);
}

QString ValueText(double value) {
    if (!std::isfinite(value))
        return QStringLiteral("-");
    return QString::fromStdString(FormatValue(value));
}

}  // namespace vs::gui
