#include "gui/viewer/viewer_texts.h"

#include <cmath>
#include <string>

#include <QDateTime>

#include "archive/value_text.h"

namespace vs::gui {

QString SampleTimeText(double seconds) {
    const double whole = std::floor(seconds);
    QString text = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(whole))
                       .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (seconds - whole >= 0.25)
        text += QStringLiteral(".5");
    return text;
}

QString ValueText(double value) {
    if (!std::isfinite(value))
        return QStringLiteral("-");
    std::string text;
    AppendValueText(static_cast<float>(value), text);
    return QString::fromStdString(text);
}

QString TimeAxisFormat(double span) {
    constexpr double kDay = 86400;
    if (span >= 30 * kDay)
        return QStringLiteral("yyyy-MM-dd");
    if (span >= 2 * kDay)
        return QStringLiteral("MM-dd hh:mm");
    if (span >= 600)
        return QStringLiteral("hh:mm");
    return QStringLiteral("hh:mm:ss");
}

QString TimeAxisTitle(double seconds) {
    const QDateTime time = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(seconds));
    const int offset = time.offsetFromUtc();
    const int magnitude = std::abs(offset);
    return QStringLiteral("Local time (UTC%1%2:%3)")
        .arg(QChar(offset < 0 ? u'-' : u'+'))
        .arg(magnitude / 3600, 2, 10, QLatin1Char('0'))
        .arg(magnitude / 60 % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace vs::gui
