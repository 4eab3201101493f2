#include "gui/widgets/plain_tool_tip.h"

namespace vs::gui {

QString PlainToolTip(const QStringList& paragraphs) {
    QString html;
    for (const QString& paragraph : paragraphs) {
        if (!paragraph.isEmpty()) {
            // Rich text is what makes a tooltip wrap; the text itself is escaped into it.
            html += QStringLiteral("<p>") + paragraph.toHtmlEscaped() + QStringLiteral("</p>");
        }
    }
    return html.isEmpty() ? QString() : QStringLiteral("<qt>") + html + QStringLiteral("</qt>");
}

}  // namespace vs::gui
