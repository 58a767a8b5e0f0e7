/*
 * Builds the price tag as a single path scaled to the given rectangle, with the hole cut out so
 * that whatever lies behind shows through when it is filled.
 */
#include "ArtKit.h"

namespace tvskin
{

QPainterPath tagPath(const QRectF& r)
{
    // A price tag pointing left, with a punched hole.
    const double nose = r.height() * 0.45;
    QPainterPath t;
    t.moveTo(r.left(), r.center().y());
    t.lineTo(r.left() + nose, r.top());
    t.lineTo(r.right() - 2, r.top());
    t.quadTo(r.right(), r.top(), r.right(), r.top() + 2);
    t.lineTo(r.right(), r.bottom() - 2);
    t.quadTo(r.right(), r.bottom(), r.right() - 2, r.bottom());
    t.lineTo(r.left() + nose, r.bottom());
    t.closeSubpath();
    QPainterPath hole;
    const double hr = r.height() * 0.11;
    hole.addEllipse(QPointF(r.left() + nose * 0.95, r.center().y()), hr, hr);
    return t.subtracted(hole);
}

} // namespace tvskin
