/*
 * Computes a window width that holds the trimmed title, measured in bold in the MDI title bar's
 * font, plus a fixed reserve, and never less than the caller's minimum.
 */
#include "tv/TitleFit.h"

#include <QApplication>
#include <QFontMetrics>

#include <algorithm>

namespace tv
{

int titleTextWidth(const QString& title)
{
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(title.trimmed());
}

int widthForTitle(const QString& title, int least)
{
    return std::max(least, titleTextWidth(title) + kTitleBarReserve);
}

} // namespace tv
