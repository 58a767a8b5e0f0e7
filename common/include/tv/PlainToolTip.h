#pragma once
// A tool tip that shows a member's, a product's or a stranger's text as it stands: a tool tip
// that merely looks like markup would otherwise be laid out as rich text.

#include <QString>

namespace tv
{

inline QString plainToolTip(const QString& text)
{
    if (text.isEmpty())
        return text; // an empty tip hides the tip
    return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() +
           QStringLiteral("</p>");
}

} // namespace tv
