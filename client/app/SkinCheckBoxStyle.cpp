/*
 * Replaces the check mark of item views with a 16-pixel picture cut from one strip, and leaves
 * other elements, or a null strip, to the base style.
 */
#include "SkinCheckBoxStyle.h"

#include <QPainter>
#include <QStyleOption>

namespace tv::client
{

SkinCheckBoxStyle::SkinCheckBoxStyle(const QPixmap& boxes) : boxes_(boxes)
{
}

QPixmap SkinCheckBoxStyle::box(int state) const
{
    return boxes_.copy(state * kBoxSize, 0, kBoxSize, kBoxSize);
}

void SkinCheckBoxStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                      QPainter* painter, const QWidget* widget) const
{
    if (element != PE_IndicatorItemViewItemCheck || boxes_.isNull()) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // The partly checked state is tested first; checked then cuts the strip at x = 32.
    const int state = (option->state & State_NoChange) ? 0 : (option->state & State_On) ? 2 : 1;
    // For a 20-pixel width starting at 0 the centre is 9, and 9 - 7 = 2 leaves two pixels on each
    // side.
    const QRect square(option->rect.center() - QPoint(kBoxSize / 2 - 1, kBoxSize / 2 - 1),
                       QSize(kBoxSize, kBoxSize));
    painter->drawPixmap(square.topLeft(), box(state));
}

int SkinCheckBoxStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                                   const QWidget* widget) const
{
    if (metric == PM_IndicatorWidth || metric == PM_IndicatorHeight)
        return kBoxSize;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

} // namespace tv::client
