/*
 * Narrows a widget's font, then shrinks it by half points, until the trimmed caption fits the
 * width.
 */
#include "FitCaption.h"

#include <QFontMetrics>
#include <QWidget>

namespace tv::client
{

void fitCaption(QWidget* w, const QString& caption, int width)
{
    QFont f = w->font();
    const QString text = caption.trimmed();
    if (QFontMetrics(f).horizontalAdvance(text) > width)
        f.setStretch(QFont::Condensed);
    // At 6 points the loop ends even if the caption is still too wide. A font sized in pixels
    // reports -1 points and is not shrunk.
    while (f.pointSizeF() > 6 && QFontMetrics(f).horizontalAdvance(text) > width)
        f.setPointSizeF(f.pointSizeF() - 0.5);
    w->setFont(f);
}

} // namespace tv::client
